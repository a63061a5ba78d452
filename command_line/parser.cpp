// The programs' shared command-line handling on CLI11 (see parser.h).
#include "command_line/parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/timing.h"

namespace {

// --help: the usage line and what the program does, then CLI11's list.
class ProgramFormatter : public CLI::Formatter {
 public:
  ProgramFormatter(std::string usage, std::string summary)
      : usage_(std::move(usage)), summary_(std::move(summary)) {}
  std::string make_usage(const CLI::App*, std::string) const override { return usage_ + "\n" + summary_ + "\n"; }
  std::string make_description(const CLI::App*) const override { return {}; }

 private:
  std::string usage_, summary_;
};

std::string usageLine(const ProgramCommandLine& line) { return "usage: " + line.name + " " + line.synopsis; }

// "/?" is how Windows users ask for the usage; after "--" it is a name.
std::vector<std::string> withWindowsHelp(const std::vector<std::string>& args) {
  std::vector<std::string> out = args;
  for (std::size_t i = 1; i < out.size() && out[i] != "--"; ++i)
    if (out[i] == "/?") out[i] = "--help";
  return out;
}

// What CLI11 left over: options it does not know, and pictures beyond the
// first. An argument after the first "--" is a name whatever it begins with.
std::string leftOverReason(const ProgramCommandLine& line, const std::vector<std::string>& left) {
  bool names = false;
  for (const std::string& arg : left) {
    if (arg == "--" && !names) {
      names = true;
      continue;
    }
    if (!names && arg.size() > 1 && arg[0] == '-')
      return arg + ": unknown option (a picture whose name begins with - goes after --)";
    if (line.picture)
      return arg + ": only one picture can be given (the first was " + *line.picture + ")";
    return arg + ": not expected";
  }
  return {};
}

// "display", or a whole number of frames a second the rate wait keeps to.
bool readFrameRate(const std::string& text, int& rate) {
  if (text == "display") {
    rate = kFrameRateDisplay;
    return true;
  }
  long long n = 0;
  if (!readWholeNumber(text, 1, kMaxFrameRate, n)) return false;
  rate = static_cast<int>(n);
  return true;
}

}  // namespace

void setUpCommandLine(ProgramCommandLine& line, const std::string& name, const std::string& synopsis,
                      const std::string& summary) {
  line.name = name;
  line.synopsis = synopsis;
  line.app.name(name);
  line.app.formatter(std::make_shared<ProgramFormatter>(usageLine(line), summary));
  line.app.get_formatter()->column_width(24);
  line.app.set_help_flag("-h,--help", "print this help and exit (also /? on Windows)");
  // Alone it prints the version (parseCommandLine); with anything else it
  // is refused, as it always was.
  line.app.add_flag_callback(
      "--version", [] { throw CLI::ValidationError("--version", "takes no other argument"); },
      "print the version and exit");
  // Unknown options and extra names are told apart afterwards, in the
  // program's words.
  line.app.allow_extras();
}

void addPicture(ProgramCommandLine& line, std::string& picture, const std::string& description, bool required) {
  line.picture = &picture;
  CLI::Option* option =
      line.app.add_option("PICTURE", picture, description)->type_name("")->check(notEmpty("picture name"));
  if (required) option->required();
}

void addPictures(ProgramCommandLine& line, std::vector<std::string>& pictures, const std::string& description,
                 std::size_t most) {
  // Any number is taken here and the extra ones are named afterwards:
  // CLI11's own message would only count them.
  line.pictures = &pictures;
  line.maxPictures = most;
  line.app.add_option("PICTURE", pictures, description)
      ->type_name("")
      ->required()
      ->expected(1, CLI::detail::expected_max_vector_size)
      ->check(notEmpty("picture name"));
}

bool readWholeNumber(const std::string& text, long long min, long long max, long long& out) {
  const std::size_t digits = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || v < min || v > max) return false;
  out = v;
  return true;
}

CLI::Validator wholeNumber(long long min, long long max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        long long v = 0;
        if (readWholeNumber(text, min, max, v)) return {};
        return text + " is not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
      },
      "");
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

CLI::Validator oneOf(const std::vector<std::string>& names) {
  return CLI::Validator(
      [names](std::string& text) -> std::string {
        for (const std::string& n : names)
          if (n == text) return {};
        return text + " is not one of " + joinedNames(names);
      },
      "");
}

CLI::Validator notEmpty(const std::string& what) {
  return CLI::Validator([what](std::string& text) { return text.empty() ? "the " + what + " is empty" : std::string(); },
                        "");
}

CLI::Option* addEffect(ProgramCommandLine& line, std::string& effect, const std::string& description,
                       const std::vector<std::string>& effects) {
  return line.app.add_option("--effect", effect, description + ":\n" + joinedNames(effects))
      ->type_name("NAME")
      ->check(oneOf(effects));
}

CLI::Option* addFrameRate(ProgramCommandLine& line, int& rate, const std::string& description) {
  // The check runs before the value is read, so the reading cannot fail.
  return line.app
      .add_option_function<std::string>(
          "--frame-rate", [&rate](const std::string& text) { readFrameRate(text, rate); }, description)
      ->type_name("N|display")
      ->check(readableBy(readFrameRate,
                         "is not a whole number from 1 to " + std::to_string(kMaxFrameRate) + " nor display"));
}

CommandLineOutcome refuseCommandLine(const ProgramCommandLine& line, const std::string& why) {
  return {false, 2, line.name + ": " + why + "\n" + usageLine(line) + "\n" + line.name + " --help lists the options"};
}

CommandLineOutcome parseCommandLine(ProgramCommandLine& line, const std::vector<std::string>& args) {
  if (args.size() == 2 && args[1] == "--version") return {false, 0, line.version};
  try {
    std::vector<std::string> reversed = withWindowsHelp(args);
    if (!reversed.empty()) reversed.erase(reversed.begin());
    // CLI11 takes the arguments last first.
    std::reverse(reversed.begin(), reversed.end());
    line.app.parse(reversed);
    const std::string why = leftOverReason(line, line.app.remaining());
    if (!why.empty()) return refuseCommandLine(line, why);
    if (line.pictures && line.pictures->size() > line.maxPictures)
      return refuseCommandLine(line, (*line.pictures)[line.maxPictures] + ": at most " +
                                         std::to_string(line.maxPictures) + " pictures can be given");
    return {};
  } catch (const CLI::CallForHelp&) {
    std::string help = line.app.help();
    while (!help.empty() && help.back() == '\n') help.pop_back();
    return {false, 0, help};
  } catch (const CLI::ParseError& e) {
    // An unknown option is the likelier fault behind a missing one (a
    // picture named -x.png before --), so it is named first.
    const std::string why = leftOverReason(line, line.app.remaining());
    return refuseCommandLine(line, why.find("unknown option") != std::string::npos ? why : e.what());
  } catch (const std::exception& e) {
    return refuseCommandLine(line, e.what());
  } catch (...) {
    return refuseCommandLine(line, "the command line could not be read");
  }
}

// What the programs' command lines share, on CLI11: -h/--help (and /?),
// --version, the picture argument, `--` ending the options, whole numbers
// and names checked with the program's own words, and one way of saying
// what was refused. Only the programs' options files include this (each
// program's options.cpp, command_line/s3dtool_options.cpp); CLI11's
// exceptions end inside parseCommandLine.
#pragma once
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "command_line/command_line.h"

struct ProgramCommandLine {
  CLI::App app;
  std::string name;      // "s3dtool"
  std::string synopsis;  // what follows the name on the usage line
  std::string version;   // "s3dtool 1.0.0"
  std::string* picture = nullptr;  // the picture argument, once added
  // Or several pictures, at least one and at most maxPictures.
  std::vector<std::string>* pictures = nullptr;
  std::size_t maxPictures = 0;
};

// Names the program, its usage line and what --help says it does; adds
// -h/--help and --version.
void setUpCommandLine(ProgramCommandLine& line, const std::string& name, const std::string& synopsis,
                      const std::string& summary);
// The one picture argument; `required` refuses a command line without it.
void addPicture(ProgramCommandLine& line, std::string& picture, const std::string& description, bool required);
// One to `most` picture arguments, all required to be named.
void addPictures(ProgramCommandLine& line, std::vector<std::string>& pictures, const std::string& description,
                 std::size_t most);

// Checks for option values, each saying what is wrong in the value's terms.
CLI::Validator wholeNumber(long long min, long long max);
CLI::Validator oneOf(const std::vector<std::string>& names);
// "a, b, c": how --help and the refusals list names.
std::string joinedNames(const std::vector<std::string>& names);
CLI::Validator notEmpty(const std::string& what);
// Reads `text` as a whole decimal number from min to max (no sign other
// than a leading -, no spaces, no other base).
bool readWholeNumber(const std::string& text, long long min, long long max, long long& out);

// A check made of a reader: the value passes when `read` takes it, else the
// value is followed by `why`.
template <typename Value>
CLI::Validator readableBy(bool (*read)(const std::string&, Value&), const std::string& why) {
  return CLI::Validator(
      [read, why](std::string& text) -> std::string {
        Value value{};
        return read(text, value) ? std::string() : text + " " + why;
      },
      "");
}

// An option with a whole-number value, checked to lie from min to max.
template <typename Number>
CLI::Option* addWholeNumber(ProgramCommandLine& line, const std::string& option, Number& target, long long min,
                            long long max, const std::string& description) {
  return line.app.add_option(option, target, description)->check(wholeNumber(min, max))->type_name("N");
}

// --effect NAME, as both programs take it: one of `effects` (the effect
// table's names), listed after `description` in --help.
CLI::Option* addEffect(ProgramCommandLine& line, std::string& effect, const std::string& description,
                       const std::vector<std::string>& effects);

// --frame-rate N|display, as both programs take it: `rate` becomes
// kFrameRateDisplay for `display`, else N (1 to kMaxFrameRate); without the
// option it stays as it was.
CLI::Option* addFrameRate(ProgramCommandLine& line, int& rate, const std::string& description);

// Reads the arguments (the program's name first). Help and version stop
// with exit 0; a refused command line stops with exit 2 and says why.
CommandLineOutcome parseCommandLine(ProgramCommandLine& line, const std::vector<std::string>& args);
// The outcome for a command line refused after parsing, for `why`.
CommandLineOutcome refuseCommandLine(const ProgramCommandLine& line, const std::string& why);

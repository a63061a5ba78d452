// The flip report as JSON and as the one summary line on standard error.
#include "platform/core/flip_report/flip_json.h"
#include "platform/core/flip_report/flip_verdict.h"
#include "platform/timing.h"

#include <cstdio>
#include <sstream>

using namespace s3d;

namespace {

// Turns a FlipReport into one JSON object, or into one line of text, by appending to string
// streams. The helpers below each return a complete JSON value, and flipReportJson joins them
// under their keys. Both it and flipSummaryLine take their opening sentence from flipVerdict, so
// the two outputs agree on the verdict. Times in the report are ticks, divided by r.frequency on
// the way out, so the frequency must not be zero. A figure that could not be judged is written as
// null, which a reader can tell from a true 0.
std::string number(double v, int digits) {
  char text[64];
  // The length limit cuts a text longer than 63 characters instead of running past the buffer.
  // Values should be finite, since printf spells infinity and NaN as words and JSON has no such
  // numbers.
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// The caller chooses the key and the unit of e.size together. With sizeInMs the size is in ticks:
// 4200 at a frequency of 1000000 is written as 4.200. Without it the size is already a count, such
// as 2 refreshes, and goes out as it is. sizeName is not escaped, so pass a plain literal.
std::string events(const std::vector<FlipEvent>& list, const FlipReport& r, const char* sizeName,
                   bool sizeInMs) {
  std::ostringstream s;
  s << "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const FlipEvent& e = list[i];
    s << (i ? ", " : "") << "{\"flip\": " << e.flip << ", \"time_s\": "
      << number(static_cast<double>(e.time) / r.frequency, 6) << ", \"" << sizeName << "\": ";
    if (sizeInMs)
      s << number(1000.0 * static_cast<double>(e.size) / r.frequency, 3);
    else
      s << e.size;
    s << "}";
  }
  s << "]";
  return s.str();
}

double ms(const FlipReport& r, std::int64_t ticks) { return 1000.0 * static_cast<double>(ticks) / r.frequency; }

// Each set bit b adds the name pauseKindName(b): kinds 5 has bits 0 and 2 set and gives two names.
// The text starts as "[", so a size above 1 means that a name is already there and a comma is due.
std::string pauseKinds(std::uint8_t kinds) {
  std::string s = "[";
  for (int b = 0; b < kPauseKinds; ++b)
    if (kinds & (1u << b)) s += std::string(s.size() > 1 ? ", " : "") + "\"" + pauseKindName(b) + "\"";
  return s + "]";
}

std::string pausesJson(const FlipReport& r) {
  std::ostringstream s;
  s << "{\"count\": " << r.pauses << ", \"seconds\": " << number(r.pausedSeconds, 3) << ", \"by_kind\": {";
  // Every kind gets its key even when its count is 0, so the set of keys does not change from
  // report to report.
  for (int b = 0; b < kPauseKinds; ++b)
    s << (b ? ", " : "") << "\"" << pauseKindName(b) << "\": " << r.pausesByKind[static_cast<std::size_t>(b)];
  s << "}, \"omitted\": " << r.pausesOmitted << ", \"events\": [";
  for (std::size_t i = 0; i < r.pauseEvents.size(); ++i) {
    const FlipEvent& e = r.pauseEvents[i];
    s << (i ? ", " : "") << "{\"flip\": " << e.flip << ", \"time_s\": " << number(static_cast<double>(e.time) / r.frequency, 6)
      << ", \"seconds\": " << number(static_cast<double>(e.size) / r.frequency, 3) << ", \"kinds\": " << pauseKinds(e.kinds)
      << "}";
  }
  s << "]}";
  return s.str();
}

// The flips before the first one shown had settled: counted apart, their
// late flips by time, judged by nothing; null where no settle was kept.
std::string startUpJson(const FlipReport& r) {
  // This must stay the test for "no settle"; a settle that was kept but saw no flips still gives
  // the full object with zeros.
  if (r.settleSeconds <= 0) return "null";
  std::ostringstream s;
  // The omitted count is what was seen less what the list still holds: 150 seen with 100 kept
  // gives 50. startUpLateSeen must therefore not be smaller than the list. The events carry their
  // lateness in ticks, hence the conversion to ms.
  s << "{\"settle_s\": " << number(r.settleSeconds, 3) << ", \"flips\": " << r.startUpFlips
    << ", \"seconds\": " << number(static_cast<double>(r.startUpTicks) / r.frequency, 3)
    << ", \"late\": {\"count\": " << r.startUpLate << ", \"omitted\": " << r.startUpLateSeen - r.startUpLateEvents.size()
    << ", \"events\": " << events(r.startUpLateEvents, r, "late_ms", true) << "}, \"judged\": false}";
  return s.str();
}

// A text as the inside of a JSON string: quotes, backslashes and control
// characters escaped.
std::string jsonText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += code;
    } else {
      // Bytes from 0x80 up pass unchanged, so the JSON is valid UTF-8 just when the text was.
      out += c;
    }
  }
  return out;
}
// One kind of the verdict: its result and its figure, null where unknown.
std::string judgementJson(Judgement j, const char* name, bool known, std::uint64_t figure) {
  // Whether the figure is known is passed apart from the judgement, because the cadence is known
  // by its own value (above 0) while late flips and swaps are known by their judgement.
  return std::string("{\"result\": \"") + judgementName(j) + "\", \"" + name + "\": " +
         (known ? std::to_string(figure) : "null") + "}";
}

// The verdict as the JSON leads with it.
std::string verdictJson(const FlipReport& r) {
  const FlipVerdict v = flipVerdict(r);
  std::ostringstream s;
  // Late flips have a figure in two cases: the report was judged, or there was no counter and the
  // count is an estimate. Eye swaps have one only when judged, as return times cannot show them.
  // The cadence is cast to unsigned even when it is 0 or less, but judgementJson then prints null,
  // so the cast value does not show.
  s << "{\"clean\": " << (v.clean ? "true" : "false") << ", \"text\": \"" << jsonText(v.line)
    << "\", \"refresh_hz\": " << (r.refreshHz > 0 ? number(r.refreshHz, 3) : "null") << ", \"refresh_source\": \""
    << refreshSourceName(r.refreshSource) << "\", \"refreshes_per_half_frame\": "
    << (v.judged ? std::to_string(r.cadence) : "null")
    << ", \"glasses\": " << (v.glasses.empty() ? "null" : "\"" + v.glasses + "\"")
    << ", \"late_flips\": " << (v.judged || !r.fromCounter ? std::to_string(r.late) : "null")
    << ", \"eye_swaps\": " << (v.judged ? std::to_string(r.swaps) : "null") << ", \"frame_rate\": "
    << (r.frameRate == kFrameRateDisplay ? "\"display\"" : std::to_string(r.frameRate))
    << ", \"advice\": " << (v.advice.empty() ? "null" : "\"" + jsonText(v.advice) + "\"")
    << ", \"late\": " << judgementJson(v.late, "count", v.late != Judgement::Unknown, r.late)
    << ", \"swap\": " << judgementJson(v.swap, "count", v.swap != Judgement::Unknown, r.swaps)
    << ", \"cadence\": "
    << judgementJson(v.cadence, "refreshes_per_half_frame", r.cadence > 0, static_cast<std::uint64_t>(r.cadence))
    << "}";
  return s.str();
}

std::string textOrNull(const std::string& text) { return text.empty() ? "null" : "\"" + jsonText(text) + "\""; }

// When, what and where: enough to tell two reports' runs apart.
std::string runJson(const FlipReport& r) {
  const FlipRun& run = r.run;
  std::ostringstream s;
  s << "{\"started\": " << textOrNull(run.started) << ", \"version\": " << textOrNull(run.version)
    << ", \"system\": " << textOrNull(run.system) << ", \"window_system\": " << textOrNull(run.windowSystem)
    << ", \"presentation\": " << textOrNull(presentationText(run)) << ", \"display_refresh\": ";
  // Stricter than the refresh object of flipReportJson, which gives a rate whenever refreshHz is
  // above 0. A rate that refreshTold turns down is null here and can still stand there.
  if (refreshTold(r))
    s << "{\"hz\": " << number(r.refreshHz, 3) << ", \"source\": \"" << refreshSourceName(r.refreshSource) << "\"}";
  else
    s << "null";
  s << ", \"effects\": [";
  for (std::size_t i = 0; i < run.effects.size(); ++i) {
    const FlipRunEffect& e = run.effects[i];
    s << (i ? ", " : "") << "{\"effect\": " << textOrNull(e.effect) << ", \"picture\": " << textOrNull(e.picture)
      << ", \"shift_a\": " << e.shiftA << ", \"shift_b\": " << e.shiftB << ", \"from_s\": " << number(e.fromSeconds, 3)
      << "}";
  }
  s << "], \"effects_omitted\": " << run.effectsOmitted << "}";
  return s.str();
}

std::string problemsJson(const FlipRun& run) {
  std::ostringstream s;
  s << "{\"messages\": [";
  for (std::size_t i = 0; i < run.problems.size(); ++i) s << (i ? ", " : "") << "\"" << jsonText(run.problems[i]) << "\"";
  s << "], \"omitted\": " << run.problemsOmitted << "}";
  return s.str();
}

}  // namespace

std::string flipReportJson(const FlipReport& r, const std::string& recent) {
  std::ostringstream s;
  const char* timing = r.fromCounter ? "refresh counter" : "return times";
  // Each entry ends in a comma and a line feed, up to recent_flips, which closes the object; a new
  // key must go in before that one. Texts from the report pass through jsonText, while fixed words
  // such as the timing source go in directly. At 60 Hz the period is written as 16.6667.
  s << "{\n"
    << "  \"verdict\": " << verdictJson(r) << ",\n"
    << "  \"run\": " << runJson(r) << ",\n"
    << "  \"flips\": " << r.flips << ",\n"
    << "  \"half_frames\": " << r.halfFrames << ",\n"
    << "  \"seconds\": " << number(r.seconds, 3) << ",\n"
    << "  \"timing_source\": \"" << timing << "\",\n"
    << "  \"vblank_wait\": " << (r.wait.empty() ? "null" : "\"" + jsonText(r.wait) + "\"") << ",\n"
    << "  \"not_shown\": " << r.notShown << ",\n"
    << "  \"problem\": " << (r.problem.empty() ? "null" : "\"" + jsonText(r.problem) + "\"") << ",\n"
    << "  \"problems\": " << problemsJson(r.run) << ",\n"
    << "  \"estimated\": " << (r.fromCounter ? "false" : "true") << ",\n"
    << "  \"flips_with_counter\": " << r.withCounter << ",\n"
    << "  \"counter_discontinuities\": " << r.discontinuities << ",\n"
    << "  \"refresh\": {\"hz\": " << (r.refreshHz > 0 ? number(r.refreshHz, 3) : "null")
    << ", \"period_ms\": " << (r.refreshHz > 0 ? number(1000.0 / r.refreshHz, 4) : "null")
    << ", \"source\": \"" << refreshSourceName(r.refreshSource) << "\"},\n"
    << "  \"cadence\": " << (r.cadence > 0 ? std::to_string(r.cadence) : "null") << ",\n"
    << "  \"intervals_ms\": {\"min\": " << number(ms(r, r.intervalMin), 3)
    << ", \"median\": " << number(ms(r, r.intervalMedian), 3) << ", \"p99\": " << number(ms(r, r.intervalP99), 3)
    << ", \"max\": " << number(ms(r, r.intervalMax), 3) << ", \"between\": \"return times\"},\n"
    << "  \"pauses\": " << pausesJson(r) << ",\n"
    << "  \"start_up\": " << startUpJson(r) << ",\n";
  // The shape of "late" depends on the timing source. With a counter, events are measured in
  // refreshes and "early" and an eye_swaps object follow. Without one, events are in ms, there is
  // no "early" key and eye_swaps is null. A reader should look at timing_source first.
  if (r.fromCounter) {
    const bool judged = r.cadence > 0;
    // Without a cadence the counts are null, yet the omitted figures and the event lists are still
    // written. The phase is turned round here: outOfPhaseAtEnd true gives in_start_phase_at_end
    // false.
    s << "  \"late\": {\"count\": " << (judged ? std::to_string(r.late) : "null")
      << ", \"refreshes\": " << (judged ? std::to_string(r.lateRefreshes) : "null")
      << ", \"rule\": \"step longer than the cadence\", \"omitted\": " << r.lateOmitted
      << ", \"events\": " << events(r.lateEvents, r, "refreshes", false) << "},\n"
      << "  \"early\": " << (judged ? std::to_string(r.early) : "null") << ",\n"
      << "  \"eye_swaps\": {\"count\": " << (judged ? std::to_string(r.swaps) : "null")
      << ", \"in_start_phase_at_end\": " << (judged ? (r.outOfPhaseAtEnd ? "false" : "true") : "null")
      << ", \"omitted\": " << r.swapsOmitted << ", \"events\": " << events(r.swapEvents, r, "out_of_phase", false)
      << "},\n";
  } else {
    s << "  \"late\": {\"count\": " << r.late << ", \"rule\": \"interval over "
      << number(ms(r, r.lateThreshold), 3) << " ms (1.5 nominal intervals)\", \"omitted\": " << r.lateOmitted
      << ", \"events\": " << events(r.lateEvents, r, "late_ms", true) << "},\n"
      << "  \"eye_swaps\": null,\n";
  }
  s << "  \"feedback\": ";
  if (r.feedbackSource.empty())
    s << "null,\n";
  else
    s << "{\"source\": \"" << r.feedbackSource << "\", \"presented\": " << r.presented
      << ", \"discarded\": " << r.discarded << "},\n";
  // The name can be a null pointer, which must not reach the stream, so it is tested first. Both
  // branches build a std::string to give the expression one type.
  const char* mapping = pixelMappingName(r.pixelMapping);
  s << "  \"pixel_mapping\": " << (mapping ? std::string("\"") + mapping + "\"" : std::string("null")) << ",\n";
  // A negative share stands for no figure; 0 is a real one. It is written as a fraction, so 0.0312
  // here is 3.1 % on the page. An empty `recent` becomes an empty array, or the key would have no
  // value.
  s << "  \"cpu_share\": " << (r.cpuShare >= 0 ? number(r.cpuShare, 4) : "null") << ",\n"
    << "  \"recent_flips\": " << (recent.empty() ? "[]" : recent) << "\n"
    << "}\n";
  return s.str();
}

std::string flipSummaryLine(const FlipReport& r) {
  std::ostringstream s;
  // The verdict comes first so that the line can be read no further than that; the details follow
  // as clauses, each of which brings its own leading separator and can be left out without leaving
  // a stray one.
  s << flipVerdict(r).line << " Details: flips " << r.flips << " in " << number(r.seconds, 1) << " s";
  if (r.refreshHz > 0) s << " at " << number(r.refreshHz, 2) << " Hz (" << refreshSourceName(r.refreshSource) << ")";
  if (r.fromCounter) {
    if (r.cadence > 0)
      s << ": cadence " << r.cadence << ", late " << r.late << ", eye swaps " << r.swaps;
    else
      s << ": no steady cadence";
  } else {
    // Late flips are still counted from return times, but eye swaps are named as unknown so that
    // their absence is not read as zero.
    s << ": estimated from return times";
    if (!r.wait.empty()) s << " after " << r.wait;
    s << ", late " << r.late << ", eye swaps unknown";
  }
  if (r.notShown) s << ", " << r.notShown << " not shown";
  if (r.pauses > 0) s << "; pauses " << r.pauses << " (" << number(r.pausedSeconds, 1) << " s)";
  if (r.settleSeconds > 0 && r.startUpFlips > 0) s << "; start-up: " << startUpWords(r);
  if (!r.feedbackSource.empty())
    s << "; " << r.feedbackSource << ": presented " << r.presented << ", discarded " << r.discarded;
  if (const char* mapping = pixelMappingName(r.pixelMapping)) s << "; pixels " << mapping;
  return s.str();
}

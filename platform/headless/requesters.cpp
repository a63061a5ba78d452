// Scripted window system: message boxes and the file requester. Nothing is
// shown and nobody answers; calls are recorded and the answers come from the
// script, so a run never waits for a user.
#include <cstdio>
#include <utility>
#include "platform/headless/state.h"
#include "platform/windowing.h"

using namespace headless;

int messageBox(const std::string& title, const std::string& text, int flags) {
  logCall("messageBox");
  State& s = state();
  s.messages.push_back(MessageCall{title, text, flags});
  if (s.config.echoMessages) {
    std::fwrite(title.data(), 1, title.size(), stderr);
    std::fputs(": ", stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  return 1;
}

std::string openFileRequester(const std::string& title, const std::string& defaultFile,
                              const std::string& patterns, int position) {
  State& s = state();
  s.requesterCalls.push_back(RequesterCall{title, defaultFile, patterns, position});
  if (s.requesterAnswers.empty()) return std::string();  // cancelled
  std::string answer = std::move(s.requesterAnswers.front());
  s.requesterAnswers.pop_front();
  return answer;
}

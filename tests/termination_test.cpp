/*
 * Puts each way a run can end, a plain exit, a run error and a stop signal, through the reporting
 * termination and compares the exit code and the two closing lines. An ending must not return, so
 * the recording subclass throws the code and lines instead of leaving the process. EndOf catches
 * them, which lets one test go through many endings.
 */
#include "platform/core/termination.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// How the run ended: the exit code and the lines left.
struct Ended {
  int code;
  std::string out;
  std::string err;
};

// Ends by throwing what it was asked to leave.
class RecordingTermination final : public platform::ReportingTermination {
 public:
  using ReportingTermination::ReportingTermination;

 private:
  // The lines are copied into strings because the text behind the views may be gone once the throw
  // has unwound the caller.
  [[noreturn]] void End(int code, std::string_view out_line, std::string_view err_line) override {
    throw Ended{code, std::string(out_line), std::string(err_line)};
  }
  std::string StopCause(int signal) const override { return "cause " + std::to_string(signal); }
};

template <typename Call>
Ended EndOf(platform::ReportingTermination::ReportTo report_to, Call call) {
  RecordingTermination termination(report_to);
  try {
    call(termination);
  } catch (const Ended& ended) {
    return ended;
  }
  // Reached only when the call came back without throwing; the empty result lets the remaining
  // cases run.
  ADD_FAILURE() << "the termination returned";
  return {};
}

TEST(ReportingTermination, ExitCodesAndLinesForEditorAndCommand) {
  using To = platform::ReportingTermination::ReportTo;
  using T = platform::Termination;
  // Built by the formatter itself, so the cases check which stream gets the report, not its
  // wording.
  const std::string report = platform::FormatRunError(2, 0x1234, 0x00AB);
  struct Case {
    const char* name;
    To to;
    void (*call)(T&);
    Ended ended;
  };
  // The stop case expects 143, which is 128 + 15, the signal's number.
  const Case cases[] = {
      {"exit", To::kStandardOutput, [](T& t) { t.Exit(3); }, {3, "", ""}},
      {"editor run error with detail", To::kStandardOutput,
       [](T& t) { t.RunError(2, 0x1234, 0x00AB, "MENU.DAT: not found"); },
       {2, report, "tnvedit: MENU.DAT: not found"}},
      {"editor run error alone", To::kStandardOutput,
       [](T& t) { t.RunError(2, 0x1234, 0x00AB, ""); }, {2, report, ""}},
      {"command run error with detail", To::kStandardError,
       [](T& t) { t.RunError(2, 0x1234, 0x00AB, "MENU.DAT: not found"); },
       {2, "", report + "\ntnvedit: MENU.DAT: not found"}},
      {"command run error alone", To::kStandardError,
       [](T& t) { t.RunError(2, 0x1234, 0x00AB, ""); }, {2, "", report}},
      {"stop", To::kStandardOutput, [](T& t) { t.Stop(15); },
       {143, "", "tnvedit: cause 15; nothing was saved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended ended = EndOf(c.to, c.call);
    EXPECT_EQ(ended.code, c.ended.code);
    EXPECT_EQ(ended.out, c.ended.out);
    EXPECT_EQ(ended.err, c.ended.err);
  }
}

}  // namespace

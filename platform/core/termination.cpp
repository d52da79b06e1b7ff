#include "platform/core/termination.h"

#include <algorithm>

#include <cstdlib>
#include <utility>

namespace platform {

namespace {

std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

}  // namespace

void NoteOnExit(std::string line) {
  // A line said once is enough, however many looks of a run meet its cause.
  if (std::find(Notes().begin(), Notes().end(), line) == Notes().end()) {
    Notes().push_back(std::move(line));
  }
}

const std::vector<std::string>& ExitNotes() { return Notes(); }

void ReportingTermination::Exit(int code) { Finish(code, "", ""); }

void ReportingTermination::RunError(int number, std::uint16_t segment, std::uint16_t offset,
                                    std::string_view detail) {
  const std::string report = FormatRunError(number, segment, offset);
  const std::string plain = detail.empty() ? std::string() : "tnvedit: " + std::string(detail);
  if (report_to_ == ReportTo::kStandardOutput) Finish(number, report, plain);
  Finish(number, "", plain.empty() ? report : report + "\n" + plain);
}

void ReportingTermination::Stop(int signal) {
  Finish(128 + signal, "", "tnvedit: " + StopCause(signal) + "; nothing was saved");
}

void ReportingTermination::Finish(int code, std::string_view out_line, std::string_view err_line) {
  End(code, out_line, err_line);
  std::abort();  // an End that returned broke its contract
}

void ProcessTermination::End(int code, std::string_view out_line, std::string_view err_line) {
  end_.leave(code, out_line, err_line);
  std::abort();  // a Leave that returned broke its contract
}

}  // namespace platform

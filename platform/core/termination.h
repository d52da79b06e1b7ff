// Program termination as the editor documents it, whatever the host: the
// exit codes and the lines each end leaves on standard output and standard
// error. Each host ends its process in its own way and names a stop in its
// own words (its ProcessEnd).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/pc.h"

namespace platform {

// Keeps `line` for standard error at the end of the run (after the screen
// is put back): what the file services did that the user should know of.
void NoteOnExit(std::string line);
// The lines kept so far, oldest first: each host's way out writes them
// before its own last line.
const std::vector<std::string>& ExitNotes();

class ReportingTermination : public Termination {
 public:
  // Where the report line of a fatal error goes: standard output for the
  // editor (as on the PC), standard error for a command, whose standard
  // output holds only its own answer.
  enum class ReportTo { kStandardOutput, kStandardError };
  explicit ReportingTermination(ReportTo report_to) : report_to_(report_to) {}

  // Exit code `code`, nothing written.
  [[noreturn]] void Exit(int code) final;
  // Exit code `number`. To standard output: the report, then "tnvedit:
  // detail" to standard error; to standard error: the report and the
  // detail line there, one after the other.
  [[noreturn]] void RunError(int number, std::uint16_t segment, std::uint16_t offset,
                             std::string_view detail) final;
  // Exit code 128 + `signal`; "tnvedit: <cause>; nothing was saved" to
  // standard error.
  [[noreturn]] void Stop(int signal) final;

 protected:
  // Undoes the start, writes `out_line` to standard output and `err_line`
  // to standard error (each with a line end, when not empty), and ends the
  // process with `code`.
  [[noreturn]] virtual void End(int code, std::string_view out_line, std::string_view err_line) = 0;
  // What stopped the run, in words: "stopped by signal 15" ...
  virtual std::string StopCause(int signal) const = 0;

 private:
  // End, which never returns (the compiler does not know it of a virtual).
  [[noreturn]] void Finish(int code, std::string_view out_line, std::string_view err_line);

  ReportTo report_to_;
};

// How a host ends its process and names a stop: its two functions.
struct ProcessEnd {
  // The one way out, which never returns: undoes the start, writes
  // `out_line` to standard output, the exit notes and `err_line` to
  // standard error (each with a line end, when not empty), and ends the
  // process with `code`.
  void (*leave)(int code, std::string_view out_line, std::string_view err_line) = nullptr;
  // What stopped the run, in the host's words: "stopped by signal 15" ...
  std::string (*stop_cause)(int stop) = nullptr;
};

// Program termination through the host's ProcessEnd.
class ProcessTermination final : public ReportingTermination {
 public:
  explicit ProcessTermination(ProcessEnd end, ReportTo report_to = ReportTo::kStandardOutput)
      : ReportingTermination(report_to), end_(end) {}

 private:
  [[noreturn]] void End(int code, std::string_view out_line, std::string_view err_line) override;
  std::string StopCause(int stop) const override { return end_.stop_cause(stop); }

  ProcessEnd end_;
};

}  // namespace platform

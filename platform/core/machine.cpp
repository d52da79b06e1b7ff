// The real PC of every host: the VGA's BIOS and ports, the host's keys behind
// the one key wait, its files, and its way out.
#include "platform/core/host.h"
#include "platform/core/vga.h"

namespace platform {

namespace {

// Installs the VGA with `keyboard` (none for a command), `files` and
// `termination`.
void InstallWith(Keyboard* keyboard, DosFiles* files, Termination& termination) {
  static VgaBios bios;
  static VgaHardware hardware;
  Install({&bios, &hardware, keyboard, files, &termination});
}

}  // namespace

void InstallEditorMachine(const HostParts& host) {
  static WaitingKeyboard keyboard(*host.keys);
  static ProcessTermination termination(host.end);
  InstallWith(&keyboard, host.files, termination);
}

void InstallCommandMachine(const HostParts& host) {
  static ProcessTermination termination(host.end, ProcessTermination::ReportTo::kStandardError);
  InstallWith(nullptr, host.files, termination);
}

}  // namespace platform

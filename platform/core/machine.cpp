// The real PC of every host: the VGA's BIOS and ports, the host's keys behind
// the one key wait, its files, and its way out.
#include "platform/core/host.h"
#include "platform/core/vga.h"

namespace platform {

namespace {

// Installs the VGA with `keyboard` (none for a command), the host's files
// and `termination`.
void InstallWith(Keyboard* keyboard, Termination& termination) {
  static VgaBios bios;
  static VgaHardware hardware;
  Install({&bios, &hardware, keyboard, Host().files, &termination});
}

}  // namespace

void InstallEditorMachine() {
  static WaitingKeyboard keyboard(*Host().keys);
  static ProcessTermination termination(Host().end);
  InstallWith(&keyboard, termination);
}

void InstallCommandMachine() {
  static ProcessTermination termination(Host().end, ProcessTermination::ReportTo::kStandardError);
  InstallWith(nullptr, termination);
}

}  // namespace platform

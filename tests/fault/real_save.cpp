/*
 * Installs a PC made of the two VGA objects and the POSIX files, keyboard and process ending, then
 * sets up the screen and runs one load, title change and save.
 */
#include "tests/fault/real_save.h"

#include "data/menu_data.h"
#include "platform/core/pc.h"
#include "platform/core/vga.h"
#include "platform/posix/dos_files.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal.h"
#include "screen/console.h"
#include "screen/fast_write.h"

namespace fault {

void LoadRetitleAndSave(std::string_view title) {
  // Static because Install takes their addresses, which must stay valid after this function
  // returns.
  static platform::VgaBios bios;
  static platform::VgaHardware hardware;
  static platform::WaitingKeyboard keyboard(platform::Session());  // never asked: no key is read
  static platform::PosixDosFiles files;
  static platform::ProcessTermination termination(platform::ProcessEnding());
  platform::Install({&bios, &hardware, &keyboard, &files, &termination});
  screen::InitConsole();
  screen::InitScreenWriter();
  data::LoadMenuData();
  // Comes after the load, so that the title is set in the loaded settings before they are saved.
  data::MenuSettings.SystemTitle.Assign(title);
  data::SaveMenuData();
}

}  // namespace fault

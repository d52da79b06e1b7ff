// The fixture of the configuration editor's tests: the system on fresh fakes,
// started as the program starts it, and the options menu as a picture.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "data/menu_data.h"
#include "platform/core/pc.h"
#include "screen/console.h"
#include "screen/fast_write.h"
#include "tests/fakes.h"
#include "text/working.h"

namespace config_test {

// A whole-screen picture written as a raw string that starts on its own line.
inline std::string Picture(std::string_view raw) { return std::string(raw.substr(1)); }

// The options menu as drawn, its field still empty.
inline const std::string kMenuPicture = Picture(R"(
                        Tarnavo Menu Options                                    
                                                                                
                     1)   Colors                                                
                     2)   System Title                                          
                     3)   Screen Delay                                          
                     4)   Number of Pages                                       
                     5)   Exit to Main                                          
                                                                                
                        Your Choice:                                            
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                )");

// The options menu with `choice` typed at column 38 of row 9.
inline std::string MenuWithChoice(char choice) {
  std::string picture = kMenuPicture;
  picture[8 * 81 + 37] = choice;
  return picture;
}

// The options menu with `choice` typed, and under it rows 14 to 25 as
// `dialog` gives them (a raw string that starts on its own line).
inline std::string UnderMenu(char choice, std::string_view dialog) {
  return MenuWithChoice(choice).substr(0, 13 * 81) + Picture(dialog);
}

class ConfigTest : public fakes::SystemTest {
 protected:
  void SetUp() override { StartScreen(); }

  // Starts over for the next row of a table: every module-level variable,
  // the video buffer, the keyboard and the BIOS log as at the start of a
  // test, then the screen started again.
  void Fresh() {
    pc_.Reset();
    keyboard_.codes.clear();
    bios_.calls.clear();
    StartScreen();
  }

  // How many times the BIOS was asked to set the cursor shape.
  std::size_t CursorShapeCalls() const {
    std::size_t n = 0;
    for (const platform::Registers& regs : bios_.calls) n += regs.Ah() == 0x01 ? 1 : 0;
    return n;
  }
};

}  // namespace config_test

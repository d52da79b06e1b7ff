#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "input/working.h"
#include "screen/console.h"
#include "tests/fakes.h"

namespace {

using fakes::ScreenText;

class MainMenuTest : public fakes::SystemTest {};

TEST_F(MainMenuTest, DrawsTheWholeMenuInItsColours) {
  StartScreen();
  shell::MainMenuScreen();
  const std::string expected = std::string(80, ' ') + "\n" +
                               R"(                   Tarnavo Menus -- Data File Editor                            
                                                                                
                        1)   Edit menu entries                                  
                        2)   Configure TNV                                      
                        3)   Exit Editor                                        
                                                                                
                                                                                
                   Your choice:                                                 
)";
  EXPECT_EQ(ScreenText().substr(0, expected.size()), expected);
  EXPECT_EQ(fakes::AttrRow(2), std::string(19, '7') + std::string(33, 'F') + std::string(28, '7'));
  EXPECT_EQ(fakes::AttrRow(4), std::string(24, '7') + "EEEE7" + std::string(17, '3') +
                                   std::string(34, '7'));
  EXPECT_EQ(fakes::AttrRow(9), std::string(19, '7') + std::string(13, 'A') + std::string(48, '7'));
  for (int row = 17; row <= 19; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(fakes::RowText(row).substr(25, std::string(shell::kMakerLines[row - 17]).size()),
              shell::kMakerLines[row - 17]);
    EXPECT_EQ(fakes::AttrAt(row, 26), 9);
  }
}

TEST_F(MainMenuTest, ThreeEndsTheMenu) {
  StartScreen();
  keyboard_.Type("3\r");
  shell::MainMenu();
  EXPECT_TRUE(keyboard_.codes.empty());
}

}  // namespace

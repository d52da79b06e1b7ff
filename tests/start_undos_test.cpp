#include "platform/core/start_undos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pushed undos wait in one shared list that a run empties, last first. A run started inside an
// undo neither repeats that undo nor loses those still waiting.
TEST(StartUndos, RunLastFirstAndEachOnce) {
  std::string ran;
  platform::PushStartUndo([&] { ran += 'a'; });
  platform::PushStartUndo([&] { ran += 'b'; });
  platform::PushStartUndo([&] {
    ran += 'c';
    platform::RunStartUndos();  // a way out taken from inside an undo
  });
  platform::RunStartUndos();
  EXPECT_EQ(ran, "cba");
  platform::RunStartUndos();
  EXPECT_EQ(ran, "cba");
  platform::PushStartUndo([&] { ran += 'd'; });
  platform::RunStartUndos();
  EXPECT_EQ(ran, "cbad");
}

}  // namespace

/*
 * Both calls share one process-wide stack: a push appends, and a run drains it from the back.
 */
#include "platform/core/start_undos.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

// The undos kept, oldest first.
std::vector<std::function<void()>>& Undos() {
  static std::vector<std::function<void()>> undos;
  return undos;
}

}  // namespace

void PushStartUndo(std::function<void()> undo) { Undos().push_back(std::move(undo)); }

void RunStartUndos() {
  std::vector<std::function<void()>>& undos = Undos();
  while (!undos.empty()) {
    // Moved out before the pop destroys its slot; an undo that pushes another has that one run
    // next.
    const std::function<void()> undo = std::move(undos.back());
    undos.pop_back();
    undo();
  }
}

}  // namespace platform

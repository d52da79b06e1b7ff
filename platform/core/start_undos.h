// The undo of every step of the process's start done so far: each host's
// start keeps the undo of a step as soon as the step is done, and its way
// out runs them all.
#pragma once

#include <functional>

namespace platform {

// Keeps `undo`, to be run by RunStartUndos.
void PushStartUndo(std::function<void()> undo);

// Runs every undo kept, the last kept first, and forgets each before it
// runs: every undo runs once, also when RunStartUndos is called again.
void RunStartUndos();

}  // namespace platform

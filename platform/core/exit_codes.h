// The exit codes of tnvedit that are not a DOS error number of a failed file
// operation (platform/core/dos_errors.h) nor 128+N for a stop by signal N:
// the editor's end (shell) and the commands' (entry) name them here.
#pragma once

namespace platform {

inline constexpr int kDoneExit = 0;           // done: the editor saved, or a command did its work
inline constexpr int kProblemsFoundExit = 1;  // check found something wrong with the file
inline constexpr int kUsageExit = 2;          // bad usage, no terminal, or a load refused

}  // namespace platform

// What the program entry needs of the host system besides the installed PC,
// declared without the system's headers; each platform implements it
// (platform/posix/host.cpp).
#pragma once

#include <string>

namespace platform {

// Whether `path` names a directory (symbolic links followed).
bool IsDirectory(const std::string& path);

}  // namespace platform

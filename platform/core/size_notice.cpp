/*
 * Builds one line from the screen size the program needs and the size passed in, without comparing
 * the two.
 */
#include "platform/core/size_notice.h"

#include "platform/core/pc.h"

namespace platform {

std::string SizeNotice(int width, int height) {
  return "tnvedit needs an " + std::to_string(kScreenColumns) + " x " +
         std::to_string(kScreenRows) + " terminal; this one is " + std::to_string(width) +
         " x " + std::to_string(height) + ". Please enlarge it.";
}

}  // namespace platform

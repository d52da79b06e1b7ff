#include "editors/options_menu.h"

namespace editors {

void OptionsMenu() {}

}  // namespace editors

#include "editors/entry_editor.h"

namespace editors {

void EntryEditorScreen() {}

void SelectEntry() {}

void EditEntry() {}

}  // namespace editors

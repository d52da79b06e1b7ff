/*
 * Holds the one DataFile state and sets its two names.
 */
#include "data/data_file.h"

namespace data {

DataFileState DataFile;

void UseDataFile(std::string_view name, std::string_view shown_name) {
  DataFile.Name = name;
  DataFile.ShownName = shown_name;
}

}  // namespace data

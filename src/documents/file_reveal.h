#pragma once
// Showing a file or folder in the desktop's file manager.
#include <string_view>

#include "base/result.h"

namespace pelnor::documents {

// Opens the folder that holds the file (a folder is opened itself) through the platform opener,
// without waiting; a failure gives "Could not show the file in File Explorer: {}".
base::Status reveal_in_explorer(std::string_view path);

}  // namespace pelnor::documents

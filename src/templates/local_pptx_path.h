#pragma once
// Telling a PowerPoint file on disk from a Google reference.
#include <string_view>

namespace pelnor::templates {

// Ends in ".pptx" in any letter case and holds no "://".
bool is_local_pptx_path(std::string_view text);

}  // namespace pelnor::templates

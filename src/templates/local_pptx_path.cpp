/*
 * Judges the text alone without touching the disk, so a true result does not mean the file exists.
 */
#include "templates/local_pptx_path.h"

#include "base/text.h"

namespace pelnor::templates {

bool is_local_pptx_path(std::string_view text) {
  // The length check keeps `size() - 5` from wrapping around.
  if (text.find("://") != std::string_view::npos || text.size() < 5) return false;
  return base::ascii_lower(text.substr(text.size() - 5)) == ".pptx";
}

}  // namespace pelnor::templates

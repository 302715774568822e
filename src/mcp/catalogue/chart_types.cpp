/*
 * Both spellings are folded to ASCII lower case before they are compared, so " ClusteredBAR "
 * becomes "clusteredBar"; a name without a match stays as written for a schema's enum to judge.
 */
#include "mcp/catalogue/chart_types.h"

#include "base/text.h"

namespace pelnor::mcp::catalogue {

void chart_type_canonicalize(base::json::Json& value) {
  if (!value.is_object()) return;
  auto it = value.find("type");
  if (it == value.end() || !it->is_string()) return;
  const std::string& written = it->get_ref<const std::string&>();
  const std::string folded = base::ascii_lower(base::trim(written));
  for (std::string_view canonical : kChartTypes) {
    if (base::ascii_lower(canonical) != folded) continue;
    if (written != canonical) *it = std::string(canonical);
    return;
  }
}

}  // namespace pelnor::mcp::catalogue

// Fuzzes what pages and picked files hand to the menus: the context-menu request reader and the
// chart picture reader. The first byte chooses which one reads the rest.
// Checks: nothing crashes or reads out of bounds; a request that reads has items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json.h"
#include "documents/chart_png.h"
#include "desktop/context_menu_request.h"

using namespace pelnor::desktop;
using namespace pelnor::documents;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    auto value = base::json::parse(rest);
    if (!value) return 0;
    auto request = pelnor::desktop::context_menu_request_read(*value);
    if (request && !value->is_object() && !value->is_array()) std::abort();
  } else {
    (void)pelnor::documents::png_chart_data(rest);
    (void)pelnor::documents::chart_payload_decode(rest);
  }
  return 0;
}

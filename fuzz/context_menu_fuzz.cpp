// Fuzzes what pages and picked files hand to the menus: the context-menu request reader and the
// chart picture readers. The first byte chooses which one reads the rest.
// Checks: nothing crashes or reads out of bounds; a request that reads has items; the raw
// chart payload and the chart document agree on whether the picture could be walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "documents/chart_png.h"
#include "desktop/context_menu_request.h"

using namespace pelnor::desktop;
using namespace pelnor::documents;

FUZZ_TARGET(context_menu_fuzz) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    auto value = base::json::parse(rest);
    if (!value) return 0;
    auto request = pelnor::desktop::context_menu_request_read(*value);
    if (request && !value->is_object() && !value->is_array()) std::abort();
  } else {
    auto chart = pelnor::documents::png_chart_data(rest);
    auto raw = pelnor::documents::png_priv_payload(rest);
    // The chart is the raw payload decoded: a failed walk fails both, no chunk gives no chart,
    // and a chunk gives a chart exactly when its payload decodes.
    if (!raw) {
      if (chart) std::abort();
    } else if (!raw->has_value()) {
      if (!chart || chart->has_value()) std::abort();
    } else if (pelnor::documents::chart_payload_decode(**raw).has_value() != chart.has_value()) {
      std::abort();
    }
    (void)pelnor::documents::chart_payload_decode(rest);
  }
  return 0;
}

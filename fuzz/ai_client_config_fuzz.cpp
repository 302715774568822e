// The AI assistants' configuration files, which other programs and people write:
// - JSON5: any bytes give a value or one message, never a crash; a finite value written as JSON
//   reads back (strictly) as the same value.
// - TOML: any bytes give an edited text or one refusal; an edit that succeeds always reads back,
//   and connecting then disconnecting leaves no "pelnor" in "mcp_servers".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "base/json5.h"
#include "connectors/ai_client_toml.h"

using namespace pelnor::connectors;

namespace fuzz_ai_client_config_fuzz {
bool finite(const base::json::Json& v) {
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  if (v.is_array() || v.is_object()) {
    for (const auto& item : v) {
      if (!finite(item)) return false;
    }
  }
  return true;
}
}  // namespace fuzz_ai_client_config_fuzz

FUZZ_TARGET(ai_client_config_fuzz) {
  using namespace fuzz_ai_client_config_fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = base::json::parse_json5(text); value && finite(*value)) {
    auto again = base::json::parse(base::json::write(*value, base::json::Style::pretty));
    if (!again || *again != *value) std::abort();
  }
  if (auto connected = toml_connect(text, "/opt/pelnor/bin/pelnor")) {
    auto view = toml_entry_view(*connected);
    if (!view || !view->present || view->command != "/opt/pelnor/bin/pelnor" || !view->args_exactly_mcp) std::abort();
    if (auto removed = toml_disconnect(*connected)) {
      auto after = toml_entry_view(*removed);
      if (!after || after->present) std::abort();
    }
  }
  (void)toml_disconnect(text);
  return 0;
}

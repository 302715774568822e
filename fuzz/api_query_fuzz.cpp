// Fuzzes the query records of the local API's GET routes (form decoding, integer texts,
// repeated and missing keys).
// Checks: nothing crashes; decoded texts are valid UTF-8; a record that reads has its required
// key; the refusal reasons are the fixed ones (a path field with a NUL character among them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "api/queries.h"
#include "base/text.h"

namespace fuzz_api_query_fuzz {

bool known_reason(std::string_view r) {
  return r.starts_with("missing field `") || r.starts_with("duplicate field `") ||
         r == "cannot parse integer from empty string" || r == "invalid digit found in string" ||
         r == "number too large to fit in target type" ||
         (r.starts_with("field `") && r.ends_with("`: the path contains a NUL character"));
}

}  // namespace fuzz_api_query_fuzz

FUZZ_TARGET(api_query_fuzz) {
  using namespace fuzz_api_query_fuzz;
  if (size > 64 * 1024) return 0;
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, value] : pelnor::api::form_pairs(query)) {
    if (!base::is_valid_utf8(name) || !base::is_valid_utf8(value)) std::abort();
  }
  for (std::string_view record : {"WaitReadyQuery", "BridgeChartQuery", "BrowserExportPngQuery", "ChartGetQuery"}) {
    auto read = pelnor::api::read_query_record(record, query);
    if (!read && !known_reason(read.error())) std::abort();
    if (read && std::holds_alternative<std::monostate>(*read)) std::abort();
  }
  return 0;
}

// Fuzzes the reading of a local API request body on a JSON value route: the JSON text from its
// first byte, its first value only, at most 127 levels deep.
// Checks: nothing crashes or recurses without bound; a refusal is a 400 with the parse lead-in;
// an accepted value writes back as JSON that reads again to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "api/router.h"
#include "platform/shell/app.h"

FUZZ_TARGET(api_body_fuzz) {
  if (size > pelnor::api::kBodyCap) return 0;
  static const pelnor::api::Route* route = [] {
    for (const auto& r : pelnor::api::route_table()) {
      if (r.path == "/mcp/client_seen") return &r;
    }
    std::abort();
  }();
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // The call's application handle is never used by the body reading; one shell serves every run.
  static pelnor::platform::App app = [] {
    auto built = pelnor::platform::Builder().build(pelnor::platform::AppContext{});
    if (!built) std::abort();
    return std::move(*built);
  }();
  pelnor::api::ApiCall call{app.handle(), nullptr, route, {}, {}, {}, {}};
  pelnor::api::Reply refusal;
  if (!pelnor::api::route_body_argument(*route, body, call, refusal)) {
    if (refusal.status != 400 || !refusal.body.starts_with("Failed to parse the request body as JSON: ")) std::abort();
    return 0;
  }
  const auto again = base::json::parse(base::json::write(call.body));
  if (!again || *again != call.body) std::abort();
  return 0;
}

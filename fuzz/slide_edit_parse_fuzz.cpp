// Fuzzes the reading of slide edits with arbitrary JSON.
// Checks: nothing crashes; an edit either reads or fails with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "slides/slide_ops.h"

FUZZ_TARGET(slide_edit_parse_fuzz) {
  const auto edit = base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!edit) return 0;
  const auto parsed = pelnor::slides::slide_edit_parse(*edit);
  if (!parsed && parsed.error().empty()) std::abort();
  if (parsed) {
    std::visit(
        [](const auto& e) {
          if constexpr (requires { e.slide_id; }) {
            (void)pelnor::slides::slide_id_parse(e.slide_id);
            (void)pelnor::slides::slide_id_text(e.slide_id);
          }
        },
        *parsed);
  }
  return 0;
}

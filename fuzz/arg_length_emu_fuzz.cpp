// Fuzzes the length reader with any text and a reference length.
// Checks: nothing crashes (no undefined conversions of huge or odd numbers); a length is
// either a value or one of the reader's messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "mcp/arg_schema.h"

FUZZ_TARGET(arg_length_emu_fuzz) {
  if (size < 8) return 0;
  int64_t reference = 0;
  std::memcpy(&reference, data, sizeof reference);
  std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
  const auto length = pelnor::mcp::arg_length_emu(base::json::Json(std::string(text)), reference, "x");
  if (!length && !length.error().starts_with("x")) std::abort();
  // The same bytes as a number where they read as one.
  if (auto number = base::json::parse(text); number && number->is_number())
    (void)pelnor::mcp::arg_length_emu(*number, reference, "x");
  return 0;
}

// Fuzzes the chart number-format renderer with random codes, values and language tags.
// Checks: nothing crashes; a render either gives a text or fails with the one range
// message; a value that is not finite renders as the empty text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slide-editor/model/numfmt.h"

using quarvelin::model::kNumberFormatRangeError;
using quarvelin::model::number_format_render;

FUZZ_TARGET(model_numfmt) {
  // Layout: 8 bytes of value, 1 byte of tag length, the tag, then the format code.
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const size_t tag_len = std::min<size_t>(data[8] % 16, size - 9);
  const auto* text = reinterpret_cast<const char*>(data + 9);
  const std::string_view tag(text, tag_len);
  const std::string_view code(text + tag_len, size - 9 - tag_len);
  const std::optional<std::string_view> language = data[8] >= 0xF0 ? std::nullopt : std::optional(tag);

  const auto rendered = number_format_render(code, value, language);
  if (!rendered && rendered.error() != kNumberFormatRangeError) std::abort();
  if (!std::isfinite(value) && (!rendered || !rendered->empty())) std::abort();
  return 0;
}

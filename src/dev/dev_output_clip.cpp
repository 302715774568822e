#include "dev/dev_output_clip.h"

#include "base/text.h"

namespace pelnor::dev {

namespace {

constexpr std::size_t kKeptWhole = 24'000;
constexpr std::size_t kHead = 8'000;
constexpr std::size_t kTail = 16'000;

}  // namespace

std::string clip_long_text(std::string_view text) {
  const std::size_t count = base::scalar_count(text);
  if (count <= kKeptWhole) return std::string(text);
  std::string out(base::take_scalars(text, kHead));
  out += "\n\u2026 " + std::to_string(count - kKeptWhole) + " characters cut \u2026\n";
  out += base::drop_scalars(text, count - kTail);
  return out;
}

}  // namespace pelnor::dev

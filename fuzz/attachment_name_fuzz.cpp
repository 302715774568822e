// The name an attachment is stored under, from any header value a page can send: never empty,
// valid UTF-8, a single component that cannot climb out of the attachments folder, and free of
// the characters file systems refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "projects/attachments.h"
#include "base/text.h"

using namespace pelnor::projects;

FUZZ_TARGET(attachment_name_fuzz) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  for (const std::string& given : {std::string(raw), base::percent_decode_lossy(raw)}) {
    const std::string name = pelnor::projects::attachment_safe_name(given);
    if (name.empty() || name.front() == '.' || !base::is_valid_utf8(name)) std::abort();
    base::for_each_scalar(name, [](char32_t c) {
      if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) std::abort();
      if (std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos) std::abort();
    });
    // Cleaning keeps one character for each character of the (lossily read) text.
    const std::string cleaned = pelnor::projects::attachment_name_sanitize(given);
    if (base::scalar_count(cleaned) != base::scalar_count(base::utf8_lossy(given))) std::abort();
  }
  return 0;
}

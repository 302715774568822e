// The template store's reader: any bytes give a store or one message, never a crash; a store
// that reads is written to a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "templates/template_file.h"

using namespace pelnor::templates;

FUZZ_TARGET(template_store_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lists = template_file_parse(text);
  if (!lists) return 0;
  const std::string written = template_file_text(*lists);
  auto again = template_file_parse(written);
  if (!again || template_file_text(*again) != written) std::abort();
  return 0;
}

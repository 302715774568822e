// The stored template records: an origin and a PowerPoint template's shared-file state.
// - Any bytes give a record or one message, never a crash, however deep the text nests.
// - A record that reads writes back to a text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "templates/origin.h"
#include "templates/shared_file.h"

using namespace pelnor::templates;

FUZZ_TARGET(template_records_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto origin = origin_from_text(text)) {
    auto again = origin_from_text(base::json::write(origin_to_json(*origin)));
    if (!again || *again != *origin) std::abort();
  }
  if (auto file = shared_file_from_text(text)) {
    auto again = shared_file_from_text(shared_file_to_text(*file));
    if (!again || *again != *file) std::abort();
  }
  return 0;
}

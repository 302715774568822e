// Fuzzes the editor's element tree with any text.
// Checks: nothing crashes or recurses without bound; a part that parses writes back to text
// that parses again and writes back identically (parse, write, parse, write is stable).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "office/xml_tree.h"

FUZZ_TARGET(office_xml_tree_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = pelnor::office::xml_parse_tree(text);
  if (!first) return 0;
  (void)first->root.text();
  (void)pelnor::office::xml_collect_cnvpr(first->root);
  const std::string written = pelnor::office::xml_write_document(*first);
  const auto second = pelnor::office::xml_parse_tree(written);
  if (!second) std::abort();
  if (pelnor::office::xml_write_document(*second) != written) std::abort();
  return 0;
}

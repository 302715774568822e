// Fuzz target of the reader's XML tree: any bytes either fail to parse or give
// a tree whose written text reads back to the same text.
//
// Written text reads back exactly, except that a CR in text (which can only
// come from a character reference) reads back as LF, and a text node made only
// of characters the writer drops vanishes, which may turn <a></a> into <a/>;
// such trees are checked for a fixed point one round later.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/xml.h"
#include "slide-editor/pptx/xml_tree.h"

namespace fuzz_pptx_xml_parse {

using quarvelin::pptx::PptxXmlElement;

std::string write(const PptxXmlElement& e) {
  std::string out;
  quarvelin::pptx::xml_subtree_write(e, out, 0);
  return out;
}

bool has_vanishing_text(const PptxXmlElement& e, unsigned depth) {
  if (depth > 256) return false;
  for (const auto& n : e.children) {
    if (const std::string* t = n.text()) {
      if (quarvelin::pptx::xml_escape_text(*t).empty()) return true;
    } else if (has_vanishing_text(*n.element(), depth + 1)) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b) {
  std::fprintf(stderr, "%s\n--- first\n%.*s\n--- second\n%.*s\n", what, static_cast<int>(a.size()), a.data(),
               static_cast<int>(b.size()), b.data());
  std::abort();
}

}  // namespace fuzz_pptx_xml_parse

FUZZ_TARGET(pptx_xml_parse) {
  using namespace fuzz_pptx_xml_parse;
  auto tree = quarvelin::pptx::pptx_xml_parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree) return 0;
  const std::string first = write(*tree);
  auto again = quarvelin::pptx::pptx_xml_parse(first);
  if (!again) fail("written text does not parse", first, again.error().display());
  const std::string second = write(*again);
  std::string expected;
  base::xml::append_normalized_line_ends(expected, first);
  if (second == expected) return 0;
  if (!has_vanishing_text(*tree, 0)) fail("round trip changed the text", expected, second);
  auto third = quarvelin::pptx::pptx_xml_parse(second);
  if (!third || write(*third) != second) fail("no fixed point after vanishing text", second, first);
  return 0;
}

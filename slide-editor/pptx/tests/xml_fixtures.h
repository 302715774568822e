#pragma once
// Builders of XML documents for limit and safety tests.
#include <string>

namespace quarvelin::pptx::fixtures {

// `levels` nested start tags, optionally an empty element inside the innermost,
// and no end tags (the parse closes them at the end of the input).
inline std::string nested_document(size_t levels, bool empty_innermost = false) {
  std::string s;
  s.reserve(levels * 3 + 8);
  for (size_t i = 0; i < levels; ++i) s += "<a>";
  if (empty_innermost) s += "<b/>";
  return s;
}

// A root holding `elements - 1` empty children, so `elements` elements in all;
// the last child is an empty-element tag or a start/end pair.
inline std::string flat_document(size_t elements, bool last_as_pair = false) {
  std::string s = "<r>";
  s.reserve(elements * 4 + 8);
  for (size_t i = 1; i + 1 < elements; ++i) s += "<a/>";
  if (elements > 1) s += last_as_pair ? "<a></a>" : "<a/>";
  s += "</r>";
  return s;
}

// The classic exponential entity expansion document.
inline std::string billion_laughs() {
  std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
  std::string prev = "lol";
  for (int i = 2; i <= 9; ++i) {
    const std::string name = "lol" + std::to_string(i);
    s += " <!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) s += "&" + prev + ";";
    s += "\">\n";
    prev = name;
  }
  s += "]>\n<lolz a=\"&lol9;\">&lol9;</lolz>";
  return s;
}

// A document whose DOCTYPE declares an external entity and uses it.
inline std::string external_entity(const std::string& path) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY ext SYSTEM \"file://" + path +
         "\"> ]>\n<r>x&ext;y</r>";
}

}  // namespace quarvelin::pptx::fixtures

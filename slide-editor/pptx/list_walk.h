#pragma once
// The one walk behind every list reader: the child elements of one element,
// picked by local name (or all of them), each read into an optional record,
// up to a limit on picked children or on records. Text nodes never count.
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/xml_query.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

enum class ListLimit : uint8_t {
  Picked,   // stop after examining that many picked children, records or not
  Records,  // stop once that many records are in the list
};

struct ListWalk {
  std::string_view name;     // local name to pick
  bool any_element = false;  // pick every child element, whatever its name
  size_t limit = std::numeric_limits<size_t>::max();
  ListLimit counts = ListLimit::Picked;
};

// `read(const PptxXmlElement&)` gives std::optional<T>; none drops the child.
template <class T, class Read>
std::vector<T> xml_read_list(std::span<const PptxXmlNode> nodes, const ListWalk& walk, Read&& read) {
  std::vector<T> out;
  size_t picked = 0;
  for (const PptxXmlNode& n : nodes) {
    const PptxXmlElement* e = n.element();
    if (!e || (!walk.any_element && !pptx_xml_is_named(*e, walk.name))) continue;
    if (walk.counts == ListLimit::Picked) {
      if (picked >= walk.limit) break;
      ++picked;
    } else if (out.size() >= walk.limit) {
      break;
    }
    std::optional<T> record = read(*e);
    if (record) out.push_back(std::move(*record));
  }
  return out;
}

}  // namespace quarvelin::pptx

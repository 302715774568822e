/*
 * Reads a diagram's data part, strips the extensions that name its drawing, and stores the
 * rewritten XML as a media item in the context. The caller gets the item's id, or none if a step
 * fails.
 */
#include "slide-editor/pptx/read/shapes/diagram_data.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr unsigned kDiagramDataMaxDepth = 256;

// Removes, below `e`, every `ext` child holding a dataModelExt.
void drop_drawing_links(PptxXmlElement& e, unsigned depth) {
  // Elements below this depth are kept unchanged, which bounds the recursion.
  if (depth >= kDiagramDataMaxDepth) return;
  // The whole `ext` goes, wherever inside it the dataModelExt sits. Erasing before descending
  // spares a walk through removed subtrees.
  std::erase_if(e.children, [](const PptxXmlNode& n) {
    const PptxXmlElement* c = n.element();
    return c && pptx_xml_is_named(*c, "ext") && pptx_xml_find_descendant(*c, "dataModelExt");
  });
  for (PptxXmlNode& n : e.children) {
    if (PptxXmlElement* c = n.element()) drop_drawing_links(*c, depth + 1);
  }
}

}  // namespace

std::optional<uint32_t> media_intern_diagram_data(ReadContext& ctx, std::string_view part_name) {
  if (!ctx.package) return std::nullopt;
  auto root = opc_read_xml_part(*ctx.package, part_name);
  if (!root) return std::nullopt;
  drop_drawing_links(*root, 0);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  xml_subtree_write(*root, text);
  const uint32_t id = ctx.take_id();
  auto type = opc_content_type(*ctx.package, part_name);
  if (!type) return std::nullopt;
  model::MediaItem item;
  const size_t slash = part_name.rfind('/');
  // Keeps only what follows the last slash: "ppt/diagrams/data1.xml" gives "data1.xml".
  item.name = std::string(slash == std::string_view::npos ? part_name : part_name.substr(slash + 1));
  item.content_type = std::move(*type);
  item.data = std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
  item.id = id;
  ctx.media.push_back(std::move(item));
  return id;
}

}  // namespace quarvelin::pptx

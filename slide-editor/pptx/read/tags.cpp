/*
 * Follows the relationship ids in an element's custDataLst to their tags parts and joins the tags
 * in list order. Each part that parses is kept in ctx.tags_cache under its part key, so later uses
 * in the same read skip the parsing. Every use, cached or not, draws on the shared ctx.tag_budget.
 */
#include "slide-editor/pptx/read/tags.h"

#include <algorithm>
#include <memory>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/presentation_lists.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

std::vector<model::Tag> pptx_read_cust_data_tags(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  std::vector<model::Tag> out;
  const PptxXmlElement* list = pptx_xml_child(e, "custDataLst");
  if (!list || !ctx.package) return out;
  size_t seen = 0;
  for (const PptxXmlNode& n : list->children) {
    const PptxXmlElement* tags = n.element();
    if (!tags || !pptx_xml_is_named(*tags, "tags")) continue;
    // Counted before the id is checked, so entries that lead nowhere also use up the 100.
    if (++seen > 100) break;
    const auto id = pptx_xml_attr(*tags, "r:id");
    if (!id || part.rels().empty()) continue;
    const Relationship* rel = part.rel_by_id(*id);
    if (!rel) continue;
    const std::string key = opc_part_key(rel->resolved);
    std::shared_ptr<const std::vector<model::Tag>> found;
    if (const auto it = ctx.tags_cache.find(key); it != ctx.tags_cache.end()) {
      found = it->second;
    } else {
      const auto root = opc_read_xml_part(*ctx.package, rel->resolved);
      if (!root) continue;
      found = std::make_shared<const std::vector<model::Tag>>(tags_read_list(root->children));
      ctx.tags_cache.emplace(key, found);
    }
    // With 5 left in the budget and 8 tags found, the first 5 are copied and the budget drops to
    // 0, after which further parts add nothing. The cache still holds all 8.
    const uint64_t take = std::min<uint64_t>(ctx.tag_budget, found->size());
    ctx.tag_budget -= take;
    out.insert(out.end(), found->begin(), found->begin() + static_cast<std::ptrdiff_t>(take));
  }
  return out;
}

}  // namespace quarvelin::pptx

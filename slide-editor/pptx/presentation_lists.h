#pragma once
// The small lists of the presentation part and the parts beside it: slides,
// masters, custom shows, sections, table styles, guides, tags, colour maps and
// comments.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/table.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// One entry of the presentation's slide list.
struct SlideRef {
  uint32_t id = 0;
  std::string target;  // resolved target of the slide's relationship
  bool operator==(const SlideRef&) const = default;
};

// A `sldId`: its `id` (clamped to u32, 0 when absent or unreadable) and the
// resolved target of the relationship its `r:id` names; none without one.
std::optional<SlideRef> slide_ref_read(const PptxXmlElement& sld_id, const PartContext& presentation);
// The `sldId` children of `sldIdLst`; at most 10,000 looked at.
std::vector<SlideRef> presentation_read_slide_refs(std::span<const PptxXmlNode> nodes, const PartContext& presentation);
// For each child named `name` (sldMasterId, sldLayoutId), the target its `r:id` names.
std::vector<std::string> rel_targets_by_id(std::span<const PptxXmlNode> nodes, std::string_view name,
                                           const PartContext& part);

// The id of the slide under the target's part key.
std::optional<uint32_t> slide_index_for_part(std::string_view target, const SlideIds& by_part_key);
// The `sld` children of a custom show's `sldLst`: r:id → target → its slide's id.
std::vector<uint32_t> custom_show_read_slides(std::span<const PptxXmlNode> nodes, const PartContext& presentation,
                                              const SlideIds& by_part_key);
// The `sldId` children of a section's `sldIdLst`: id → the map's value.
std::vector<uint32_t> section_read_slides(std::span<const PptxXmlNode> nodes,
                                          const std::unordered_map<uint32_t, uint32_t>& by_slide_id);

// Reads one `tblStyle`; none when it has no `styleId` (read/table_styles.cpp).
using TableStyleReader =
    std::function<std::optional<model::TableStyle>(const PptxXmlElement&, ReadContext&, const PartContext&)>;
std::optional<model::TableStyle> table_styles_read(const PptxXmlElement& tbl_style, ReadContext& ctx,
                                                   const PartContext& part);
// The `tblStyle` children of the table styles root; at most 256 looked at.
std::vector<model::TableStyle> table_styles_read_list(std::span<const PptxXmlNode> nodes, ReadContext& ctx,
                                                      const PartContext& part,
                                                      const TableStyleReader& read = table_styles_read);

// The `guide` children of `guideLst`: `pos` in eighths of a point (untrimmed;
// unreadable gives 0), non-finite positions dropped; at most 1,000 guides.
std::vector<model::Guide> view_read_guides(std::span<const PptxXmlNode> nodes);

// A `tag`: none without `name`; `val` defaults to empty.
std::optional<model::Tag> cust_data_tag_read(const PptxXmlElement& tag);
// The `tag` children of a tags part's root; at most 10,000 looked at.
std::vector<model::Tag> tags_read_list(std::span<const PptxXmlNode> nodes);

// Every attribute of a `clrMap` or override not beginning with "xmlns".
model::ColorMap color_map_read_attrs(const PptxXmlElement& e);

struct CommentAuthor {
  std::string name;
  std::string initials;
};
using CommentAuthors = std::unordered_map<std::string, CommentAuthor>;  // author id -> author
// Reads one `cm` or `reply` (never none). The stand-in gives an empty comment
// until the comment reader exists.
using CommentReader =
    std::function<model::Comment(const PptxXmlElement&, const CommentAuthors&, unsigned depth, double scale)>;
model::Comment comments_read(const PptxXmlElement& cm, const CommentAuthors& authors, unsigned depth, double scale);
// The `cm` children of a comment part's root, at depth 0; at most 10,000 looked at.
std::vector<model::Comment> comments_read_list(std::span<const PptxXmlNode> nodes, const CommentAuthors& authors,
                                               double scale, const CommentReader& read = comments_read);
// The `reply` children of a `replyLst`, at the parent's depth + 1; at most 1,000 looked at.
std::vector<model::Comment> comment_read_replies(std::span<const PptxXmlNode> nodes, const CommentAuthors& authors,
                                                 unsigned parent_depth, double scale,
                                                 const CommentReader& read = comments_read);

// The whole text of each `p` child, empty ones included.
std::vector<std::string> xml_collect_paragraph_texts(std::span<const PptxXmlNode> nodes);

}  // namespace quarvelin::pptx

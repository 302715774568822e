/*
 * Reads the short lists of the presentation part and its neighbours by handing xml_read_list an
 * element name, in many cases a limit, and a reader for one element. A reader that returns none
 * leaves its element out, so one bad entry does not spoil the list. Slide entries go from r:id
 * through the part's relationships to a resolved target, which custom shows then turn into a slide
 * id. comments_read and comment_read_replies call each other, passing the depth along so that the
 * recursion ends.
 */
#include "slide-editor/pptx/presentation_lists.h"

#include <cmath>

#include "base/num.h"
#include "slide-editor/pptx/list_walk.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

namespace {

// The resolved target of the relationship that the element's r:id names.
const Relationship* rel_of(const PptxXmlElement& e, const PartContext& part) {
  // A missing r:id is looked up as the empty id. The pointer refers into the part's own list, so
  // the part must outlive its use.
  return part.rel_by_id(pptx_xml_attr(e, "r:id").value_or(std::string_view()));
}

}  // namespace

std::optional<SlideRef> slide_ref_read(const PptxXmlElement& sld_id, const PartContext& presentation) {
  const Relationship* rel = rel_of(sld_id, presentation);
  if (!rel) return std::nullopt;
  return SlideRef{clamp_u32(pptx_xml_attr_i64(sld_id, "id").value_or(0)), rel->resolved};
}

std::vector<SlideRef> presentation_read_slide_refs(std::span<const PptxXmlNode> nodes,
                                                   const PartContext& presentation) {
  return xml_read_list<SlideRef>(nodes, {.name = "sldId", .limit = 10'000},
                                 [&](const PptxXmlElement& e) { return slide_ref_read(e, presentation); });
}

std::vector<std::string> rel_targets_by_id(std::span<const PptxXmlNode> nodes, std::string_view name,
                                           const PartContext& part) {
  return xml_read_list<std::string>(nodes, {.name = name}, [&](const PptxXmlElement& e) -> std::optional<std::string> {
    const Relationship* rel = rel_of(e, part);
    if (!rel) return std::nullopt;
    return rel->resolved;
  });
}

std::optional<uint32_t> slide_index_for_part(std::string_view target, const SlideIds& by_part_key) {
  // The map is searched by part key, so a target "ppt/Slides/Slide1.xml" finds the slide stored
  // under "ppt/slides/slide1.xml".
  return by_part_key.find(opc_part_key(target));
}

std::vector<uint32_t> custom_show_read_slides(std::span<const PptxXmlNode> nodes, const PartContext& presentation,
                                              const SlideIds& by_part_key) {
  return xml_read_list<uint32_t>(nodes, {.name = "sld"}, [&](const PptxXmlElement& e) -> std::optional<uint32_t> {
    const Relationship* rel = rel_of(e, presentation);
    // Both a missing relationship and a target that is no known slide leave the entry out of the
    // show.
    if (!rel) return std::nullopt;
    return slide_index_for_part(rel->resolved, by_part_key);
  });
}

std::vector<uint32_t> section_read_slides(std::span<const PptxXmlNode> nodes,
                                          const std::unordered_map<uint32_t, uint32_t>& by_slide_id) {
  return xml_read_list<uint32_t>(nodes, {.name = "sldId"}, [&](const PptxXmlElement& e) -> std::optional<uint32_t> {
    const auto id = pptx_xml_attr_i64(e, "id");
    // Unlike slide_ref_read, a missing id is not taken as 0 here, since that could match a slide
    // whose own id was read as 0.
    if (!id) return std::nullopt;
    // The same clamp as in slide_ref_read, so a map keyed by SlideRef ids also finds ids outside
    // the u32 range.
    const auto it = by_slide_id.find(clamp_u32(*id));
    if (it == by_slide_id.end()) return std::nullopt;
    return it->second;
  });
}

std::vector<model::TableStyle> table_styles_read_list(std::span<const PptxXmlNode> nodes, ReadContext& ctx,
                                                      const PartContext& part, const TableStyleReader& read) {
  return xml_read_list<model::TableStyle>(nodes, {.name = "tblStyle", .limit = 256},
                                          [&](const PptxXmlElement& e) { return read(e, ctx, part); });
}

std::vector<model::Guide> view_read_guides(std::span<const PptxXmlNode> nodes) {
  // This limit counts guides kept, where the other limits here count elements looked at.
  return xml_read_list<model::Guide>(
      nodes, {.name = "guide", .limit = 1'000, .counts = ListLimit::Records},
      [](const PptxXmlElement& e) -> std::optional<model::Guide> {
        double pos = 0;
        if (const auto text = pptx_xml_attr(e, "pos")) pos = base::parse_decimal_f64(*text).value_or(0.0);
        // Eighths of a point to points: 2880 gives 360.
        pos *= 0.125;
        if (!std::isfinite(pos)) return std::nullopt;
        const auto orient = pptx_xml_attr(e, "orient");
        // The flag is false only for "horz"; a missing or different orient gives true.
        return model::Guide{pos, !(orient && *orient == "horz")};
      });
}

std::optional<model::Tag> cust_data_tag_read(const PptxXmlElement& tag) {
  const auto name = pptx_xml_attr(tag, "name");
  if (!name) return std::nullopt;
  return model::Tag{std::string(*name), std::string(pptx_xml_attr(tag, "val").value_or(std::string_view()))};
}

std::vector<model::Tag> tags_read_list(std::span<const PptxXmlNode> nodes) {
  return xml_read_list<model::Tag>(nodes, {.name = "tag", .limit = 10'000}, cust_data_tag_read);
}

model::ColorMap color_map_read_attrs(const PptxXmlElement& e) {
  model::ColorMap map;
  for (const PptxXmlAttr a : e.attrs()) {
    // Namespace declarations stand among the attributes and would otherwise become colour entries.
    if (!a.name.starts_with("xmlns")) map.entries.push_back({std::string(a.name), std::string(a.value)});
  }
  return map;
}

// Serves both `cm` and `reply` elements; `depth` is 0 for a `cm` and one more for each level of
// reply.
model::Comment comments_read(const PptxXmlElement& cm, const CommentAuthors& authors, unsigned depth, double scale) {
  model::Comment c;
  if (const auto id = pptx_xml_attr(cm, "authorId")) {
    // An author id that is not in the map leaves name and initials empty; the comment itself is
    // kept.
    if (const auto it = authors.find(std::string(*id)); it != authors.end()) {
      c.author_name = it->second.name;
      c.author_initials = it->second.initials;
    }
  }
  // A `text` child wins even when it is empty; `txBody` is read only when there is no `text`.
  if (const PptxXmlElement* text = pptx_xml_child(cm, "text")) {
    pptx_xml_collect_text(*text, c.text);
  } else if (const PptxXmlElement* body = pptx_xml_child(cm, "txBody")) {
    const std::vector<std::string> paragraphs = xml_collect_paragraph_texts(body->children);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      // Breaks go between paragraphs only: "a", "" and "b" give "a\n\nb".
      if (i > 0) c.text += '\n';
      c.text += paragraphs[i];
    }
  }
  // Comments at depths 0 to 3 have their replies read, so the deepest reply kept is at depth 4.
  // This bounds the recursion on deeply nested input.
  if (depth <= 3) {
    if (const PptxXmlElement* replies = pptx_xml_child(cm, "replyLst")) {
      c.replies = comment_read_replies(replies->children, authors, depth, scale);
    }
  }
  if (const auto dt = pptx_xml_attr(cm, "dt")) {
    c.date = std::string(*dt);
  } else if (const auto created = pptx_xml_attr(cm, "created")) {
    c.date = std::string(*created);
  }
  if (const PptxXmlElement* pos = pptx_xml_child(cm, "pos")) {
    // `scale` is the number of file units in one model unit and must not be 0: x of 576 at scale 8
    // gives 72.
    c.x = pptx_xml_attr_f64(*pos, "x").value_or(0) / scale;
    c.y = pptx_xml_attr_f64(*pos, "y").value_or(0) / scale;
  }
  // A missing status compares unequal to the text and gives false.
  c.resolved = pptx_xml_attr(cm, "status") == "resolved";
  return c;
}

std::vector<model::Comment> comments_read_list(std::span<const PptxXmlNode> nodes, const CommentAuthors& authors,
                                               double scale, const CommentReader& read) {
  return xml_read_list<model::Comment>(nodes, {.name = "cm", .limit = 10'000}, [&](const PptxXmlElement& e) {
    return std::optional<model::Comment>(read(e, authors, 0, scale));
  });
}

std::vector<model::Comment> comment_read_replies(std::span<const PptxXmlNode> nodes, const CommentAuthors& authors,
                                                 unsigned parent_depth, double scale, const CommentReader& read) {
  return xml_read_list<model::Comment>(nodes, {.name = "reply", .limit = 1'000}, [&](const PptxXmlElement& e) {
    // The step in depth happens here, not in comments_read; without it the depth check there would
    // not end the nesting.
    return std::optional<model::Comment>(read(e, authors, parent_depth + 1, scale));
  });
}

std::vector<std::string> xml_collect_paragraph_texts(std::span<const PptxXmlNode> nodes) {
  // The text is wrapped in a filled optional so that an empty paragraph still counts as an entry;
  // comments_read needs it for blank lines.
  return xml_read_list<std::string>(nodes, {.name = "p"},
                                    [](const PptxXmlElement& e) { return std::optional<std::string>(pptx_xml_text(e)); });
}

}  // namespace quarvelin::pptx

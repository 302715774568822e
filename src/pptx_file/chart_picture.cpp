/*
 * Puts a new rendering and its payload onto a picture that is already in a deck, by editing
 * package texts as strings instead of rebuilding them from a tree. Small helpers turn a text into
 * a new text (escape, set an attribute, insert a child, pick an id, build a relative path), and
 * the package-level functions read a part, pass it through them and put the result back. The
 * replacement function drives the rest: it gathers slide edits whose offsets all refer to the
 * slide text as first read, carries the relationships text along in a local string, and writes
 * both at the end.
 */
#include "pptx_file/chart_picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "base/text.h"

namespace pelnor::pptx_file {

namespace {

constexpr std::string_view kContentTypes = "[Content_Types].xml";

// Empty pieces are kept, and a text without a slash gives itself as the one piece, so the result
// has at least one element. pptx_relative_target relies on that when it drops the last piece.
std::vector<std::string_view> split_slash(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find('/', start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

// One pass over the input, so the entities it writes are not escaped again. Pass raw text: a value
// that already holds "&amp;" comes out as "&amp;amp;".
std::string xml_escape_attribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Matches an attribute by its local name behind whatever prefix the tag uses: "embed" looks for
// ":embed=", which finds r:embed. The byte after the equals sign is taken as the quote, and the
// next such byte ends the old value. The result is the whole tag, ready to replace the old one.
std::optional<std::string> xml_set_attribute(std::string_view tag, std::string_view attr, std::string_view value) {
  const std::string pattern = fmt::format(":{}=", attr);
  const auto at = tag.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t quote_at = at + pattern.size();
  if (quote_at >= tag.size()) return std::nullopt;
  const char q = tag[quote_at];
  const auto close = tag.find(q, quote_at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string out(tag.substr(0, quote_at));
  out += q;
  out += xml_escape_attribute(value);
  out += q;
  out += tag.substr(close + 1);
  return out;
}

// Walks the tag attribute by attribute instead of searching for the name, so "descr" is not
// mistaken for a prefixed attribute or for the same letters inside another value.
std::optional<std::string> xml_set_plain_attribute(std::string_view tag, std::string_view attr, std::string_view value) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  if (tag.size() < 3 || tag.front() != '<' || tag.back() != '>') return std::nullopt;
  // Index where the tag's closing "/>" or ">" starts. The scan stops there, so the slash of an
  // empty element is not read as an attribute name.
  const std::size_t close = tag.ends_with("/>") ? tag.size() - 2 : tag.size() - 1;
  std::size_t at = 1;
  while (at < close && !space(tag[at])) ++at;  // the element's name
  std::size_t last_end = at;                   // just after the last attribute
  for (;;) {
    while (at < close && space(tag[at])) ++at;
    if (at >= close) break;
    const std::size_t name_start = at;
    while (at < close && tag[at] != '=' && !space(tag[at])) ++at;
    const std::string_view name = tag.substr(name_start, at - name_start);
    while (at < close && space(tag[at])) ++at;
    if (at >= close || tag[at] != '=') return std::nullopt;
    ++at;
    while (at < close && space(tag[at])) ++at;
    if (at >= close || (tag[at] != '"' && tag[at] != '\'')) return std::nullopt;
    const char quote = tag[at];
    const std::size_t value_start = at + 1;
    const std::size_t value_end = tag.find(quote, value_start);
    if (value_end == std::string_view::npos || value_end >= close) return std::nullopt;
    if (name == attr) {
      std::string out(tag.substr(0, value_start));
      out += xml_escape_attribute(value);
      out += tag.substr(value_end);
      return out;
    }
    // Remembers the end of this attribute before white space is skipped again, so a new attribute
    // lands directly behind it and ahead of any trailing space or "/>".
    at = last_end = value_end + 1;
  }
  std::string out(tag.substr(0, last_end));
  out += fmt::format(" {}=\"{}\"", attr, xml_escape_attribute(value));
  out += tag.substr(last_end);
  return out;
}

// Looks for the end tag first, and only without one treats the element as empty. In that case the
// "/>" is cut (hence close + 2) and replaced by ">", the child and a new end tag. The name must be
// given as the text spells it, including any prefix.
base::Result<std::string> xml_insert_child(std::string_view text, std::string_view name, std::string_view child) {
  const std::string end_tag = fmt::format("</{}>", name);
  if (const auto at = text.find(end_tag); at != std::string_view::npos) {
    std::string out(text.substr(0, at));
    out += child;
    out += text.substr(at);
    return out;
  }
  const auto open = text.find(fmt::format("<{}", name));
  if (open == std::string_view::npos) return base::fail(fmt::format("no <{}> element", name));
  const auto close = text.find("/>", open);
  if (close == std::string_view::npos) return base::fail(fmt::format("malformed <{}>", name));
  std::string out(text.substr(0, close));
  out += '>';
  out += child;
  out += end_tag;
  out += text.substr(close + 2);
  return out;
}

base::Status content_types_add_default(PptxPackage& package, std::string_view extension, std::string_view content_type) {
  const std::string_view text = BASE_TRY(pptx_package_text(package, kContentTypes));
  const auto defaults = BASE_TRY(xml_collect_elements(text, "Default"));
  // An entry for the extension is enough whatever content type it names; the package is then left
  // as it was and the call succeeds.
  for (const auto& attributes : defaults) {
    const std::string* ext = xml_attribute_of(attributes, "Extension");
    if (ext && base::equals_ignore_ascii_case(*ext, extension)) return {};
  }
  const std::string child = fmt::format("<Default Extension=\"{}\" ContentType=\"{}\"/>", extension, content_type);
  std::string updated = BASE_TRY(xml_insert_child(text, "Types", child));
  pptx_package_put(package, kContentTypes, std::move(updated));
  return {};
}

// PartName values begin with a slash while part names here do not, so "ppt/tags/tag3.xml" is
// compared and written as "/ppt/tags/tag3.xml".
base::Status content_types_add_override(PptxPackage& package, std::string_view part, std::string_view content_type) {
  const std::string_view text = BASE_TRY(pptx_package_text(package, kContentTypes));
  const std::string with_slash = fmt::format("/{}", part);
  const auto overrides = BASE_TRY(xml_collect_elements(text, "Override"));
  for (const auto& attributes : overrides) {
    const std::string* name = xml_attribute_of(attributes, "PartName");
    if (name && base::equals_ignore_ascii_case(*name, with_slash)) return {};
  }
  const std::string child =
      fmt::format("<Override PartName=\"{}\" ContentType=\"{}\"/>", xml_escape_attribute(with_slash), content_type);
  std::string updated = BASE_TRY(xml_insert_child(text, "Types", child));
  pptx_package_put(package, kContentTypes, std::move(updated));
  return {};
}

// Ids of another form take no part in the maximum: rId1, rId3 and "logo" give rId4, and an empty
// list gives rId1. One plus sign after "rId" is tolerated, so "rId+7" counts as 7.
std::string rels_next_id(const std::vector<EditorRelationship>& rels) {
  std::unordered_set<std::string> ids;
  std::optional<std::uint64_t> max;
  for (const auto& r : rels) {
    ids.insert(r.id);
    std::string_view id = r.id;
    if (!id.starts_with("rId")) continue;
    id.remove_prefix(3);
    if (id.starts_with('+')) id.remove_prefix(1);
    if (id.empty() || id.starts_with('+')) continue;
    if (const auto n = parse_u32(id)) max = std::max<std::uint64_t>(max.value_or(0), *n);
  }
  // 64-bit, so rId4294967295 is followed by rId4294967296.
  for (std::uint64_t n = max ? *max + 1 : 1;; ++n) {
    std::string candidate = fmt::format("rId{}", n);
    // The set also holds ids that gave no number, so the candidate is tested against each id in
    // use. With rId4294967295 and rId4294967296 both present, the result is rId4294967297.
    if (!ids.contains(candidate)) return candidate;
  }
}

// No TargetMode is written, which makes the relationship internal. The target goes in as given, so
// the caller passes it relative to the source part's folder.
base::Result<std::string> rels_add_relationship(std::string_view rels_text, std::string_view id, std::string_view type,
                                                std::string_view target) {
  const std::string child = fmt::format("<Relationship Id=\"{}\" Type=\"{}\" Target=\"{}\"/>", xml_escape_attribute(id),
                                        xml_escape_attribute(type), xml_escape_attribute(target));
  return xml_insert_child(rels_text, "Relationships", child);
}

// From "ppt/slides/slide1.xml" to "ppt/media/a.png", the folders are ppt and slides, one leading
// piece is shared, and the one folder left becomes "..": "../media/a.png". Two parts in the same
// folder give just the file name.
std::string pptx_relative_target(std::string_view from, std::string_view to) {
  std::vector<std::string_view> f = split_slash(from);
  // Targets resolve from the folder of the source part, so its file name must not count as a
  // level.
  f.pop_back();
  const std::vector<std::string_view> t = split_slash(to);
  std::size_t common = 0;
  while (common < std::min(f.size(), t.size()) && f[common] == t[common]) ++common;
  std::vector<std::string_view> pieces(f.size() - common, "..");
  pieces.insert(pieces.end(), t.begin() + static_cast<std::ptrdiff_t>(common), t.end());
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += '/';
    out += pieces[i];
  }
  return out;
}

// Relationships that do not parse and an id that is not there both give nothing, so the caller
// cannot tell them apart.
std::optional<std::string> rels_target_by_id(std::string_view rels_text, std::string_view source, std::string_view id) {
  auto rels = rels_parse(rels_text, source);
  if (!rels) return std::nullopt;
  for (const auto& r : *rels)
    if (r.id == id) return r.target;
  return std::nullopt;
}

std::map<std::string, std::size_t, std::less<>> pptx_target_ref_counts(const PptxPackage& package) {
  std::map<std::string, std::size_t, std::less<>> counts;
  for (const auto& p : package.parts) {
    const std::string_view name = p.name;
    if (!name.ends_with(".rels")) continue;
    const auto mark = name.find("_rels/");
    if (mark == std::string_view::npos) continue;
    std::string source(name.substr(0, mark));
    // Rebuilds the source part's name, which relative targets are resolved against:
    // "ppt/slides/_rels/slide1.xml.rels" gives "ppt/slides/slide1.xml", with 6 for "_rels/" and 5
    // for ".rels". The package's own "_rels/.rels" gives an empty source. The two markers cannot
    // overlap, as ".rels" has no slash, so the length does not wrap below zero.
    source += name.substr(mark + 6, name.size() - (mark + 6) - 5);
    if (!base::is_valid_utf8(p.view())) continue;
    auto rels = rels_parse(p.view(), source);
    if (!rels) continue;
    for (const auto& r : *rels)
      if (!r.external) ++counts[r.target];
  }
  return counts;
}

// Parses the relationships of the whole package on each call. For several parts, take the map from
// pptx_target_ref_counts once.
std::size_t pptx_count_target_refs(const PptxPackage& package, std::string_view part) {
  const auto counts = pptx_target_ref_counts(package);
  const auto found = counts.find(part);
  return found == counts.end() ? 0 : found->second;
}

std::vector<ShapeTag> tags_merge(std::vector<ShapeTag> existing, const std::vector<ShapeTag>& added) {
  for (const auto& tag : added) {
    // Searches the list as it grows, so a name repeated in `added` ends with its last value. A
    // match keeps the spelling of its existing name.
    const auto same = std::ranges::find_if(
        existing, [&](const ShapeTag& t) { return base::equals_ignore_ascii_case(t.name, tag.name); });
    if (same != existing.end())
      same->val = tag.val;
    else
      existing.push_back(tag);
  }
  return existing;
}

std::string concat_item_texts(const std::vector<ShapeTag>& items) {
  std::string out;
  for (const auto& t : items)
    out += fmt::format("<p:tag name=\"{}\" val=\"{}\"/>", xml_escape_attribute(t.name), xml_escape_attribute(t.val));
  return out;
}

std::string pptx_tags_part_xml(const std::vector<ShapeTag>& tags) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<p:tagLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">";
  out += concat_item_texts(tags);
  out += "</p:tagLst>";
  return out;
}

std::string xml_apply_edits(std::string_view text, std::vector<TextEdit> edits) {
  // Later positions go first, so a replacement never shifts the offsets of edits still to come: of
  // edits at 10 and 40, the one at 40 is applied first. At an equal start the longer range
  // precedes an insertion, whose text then lands in front of the replacement.
  std::ranges::stable_sort(edits, [](const TextEdit& a, const TextEdit& b) {
    return a.start != b.start ? a.start > b.start : a.end > b.end;
  });
  std::string out(text);
  for (const auto& e : edits) {
    // Offsets past the end are pulled back to it, since std::string::replace throws for a start
    // beyond the text.
    const std::size_t start = std::min(e.start, out.size());
    const std::size_t end = std::clamp(e.end, start, out.size());
    out.replace(start, end - start, e.replacement);
  }
  return out;
}

base::Status pptx_replace_chart_picture(PptxPackage& package, std::string_view slide_part, std::uint32_t shape_id,
                                        std::string png, std::string_view payload, std::string_view chart_id,
                                        std::optional<std::string_view> description) {
  // The slide text is kept alive by its own buffer while the package changes around it.
  const std::string xml(BASE_TRY(pptx_package_text(package, slide_part)));
  const auto pictures = BASE_TRY(pptx_slide_pictures(xml));
  const auto pic_it = std::ranges::find_if(pictures, [&](const SlidePicture& p) { return p.id == shape_id; });
  if (pic_it == pictures.end()) return base::fail(fmt::format("{} has no picture with shape id {}", slide_part, shape_id));
  const SlidePicture& pic = *pic_it;
  if (!pic.embed) return base::fail("the picture has no image reference (r:embed)");
  const std::string embed = *pic.embed;

  const std::string rels_name = pptx_rels_part_name(slide_part);
  const auto rels_bytes = pptx_package_bytes(package, rels_name);
  if (!rels_bytes) return base::fail(fmt::format("{} has no relationships part", slide_part));
  if (!base::is_valid_utf8(*rels_bytes)) return base::fail("slide relationships are not UTF-8");
  std::string rels_text(*rels_bytes);
  auto rels = BASE_TRY(rels_parse(rels_text, slide_part));
  const auto image = std::ranges::find_if(rels, [&](const EditorRelationship& r) { return r.id == embed && !r.external; });
  if (image == rels.end()) return base::fail("the picture's image relationship is missing");
  const std::string media = image->target;

  std::vector<TextEdit> edits;
  // Two pictures on the slide can share one relationship, which the package-wide count sees as a
  // single reference, so uses of the same id are counted separately.
  const auto same_embed = std::ranges::count_if(pictures, [&](const SlidePicture& p) { return p.embed == embed; });
  // The image part is overwritten only if nothing else shows it and its name fits PNG bytes. An
  // image used by two slides, or one named image3.jpeg, gets a new part instead, and the old part
  // and relationship stay.
  const bool overwrite = pptx_count_target_refs(package, media) <= 1 && same_embed <= 1 &&
                         base::ascii_lower(media).ends_with(".png");
  if (overwrite) {
    pptx_package_put(package, media, std::move(png));
  } else {
    const std::string name = pptx_unique_part_name(package, "ppt/media/halvestrom", ".png");
    pptx_package_put(package, name, std::move(png));
    const std::string id = rels_next_id(rels);
    rels_text = BASE_TRY(rels_add_relationship(rels_text, id, kImageRelType, pptx_relative_target(slide_part, name)));
    if (!pic.blip) return base::fail("the picture has no a:blip element");
    const std::string_view blip_tag = std::string_view(xml).substr(pic.blip->start, pic.blip->end - pic.blip->start);
    const auto tag = xml_set_attribute(blip_tag, "embed", id);
    if (!tag) return base::fail("could not rewrite the picture's r:embed");
    edits.push_back({pic.blip->start, pic.blip->end, *tag});
  }
  BASE_TRY_VOID(content_types_add_default(package, "png", "image/png"));
  if (description && pic.descr != *description) {
    if (!pic.c_nv_pr) return base::fail("the picture has no p:cNvPr");
    const std::string_view c_nv_pr = std::string_view(xml).substr(pic.c_nv_pr->start, pic.c_nv_pr->end - pic.c_nv_pr->start);
    const auto tag = xml_set_plain_attribute(c_nv_pr, "descr", *description);
    if (!tag) return base::fail("could not rewrite the picture's descr");
    edits.push_back({pic.c_nv_pr->start, pic.c_nv_pr->end, *tag});
  }
  // The crop was set for the old image; left in place, it would cut the same margins off the new
  // rendering.
  if (pic.src_rect) edits.push_back({pic.src_rect->start, pic.src_rect->end, ""});

  std::optional<std::string> tags_part;
  // A tags id counts only if its target is really in the package; otherwise a new tags part is
  // made below.
  if (pic.tags_rid) {
    auto target = rels_target_by_id(rels_text, slide_part, *pic.tags_rid);
    if (target && pptx_package_part(package, *target)) tags_part = std::move(target);
  }
  const std::vector<ShapeTag> fresh = {
      {"HALVESTROM", "1"}, {"HALVESTROMPAYLOAD", std::string(payload)}, {"HALVESTROMID", std::string(chart_id)}};
  // Merging keeps tags that other tools put on the shape. If the old part is not valid UTF-8, it
  // is replaced by the three fresh tags alone.
  if (tags_part) {
    const auto bytes = pptx_package_bytes(package, *tags_part);
    std::vector<ShapeTag> existing;
    if (bytes && base::is_valid_utf8(*bytes)) existing = pptx_read_tags(*bytes);
    pptx_package_put(package, *tags_part, pptx_tags_part_xml(tags_merge(std::move(existing), fresh)));
  } else {
    const std::string name = pptx_unique_part_name(package, "ppt/tags/tag", ".xml");
    pptx_package_put(package, name, pptx_tags_part_xml(fresh));
    BASE_TRY_VOID(content_types_add_override(package, name, kTagsContentType));
    // Parsed again because `rels_text` may have gained the image relationship above. With rId1 to
    // rId4 at the start, the image takes rId5, and the stale list would hand out rId5 a second
    // time.
    const auto current = BASE_TRY(rels_parse(rels_text, slide_part));
    const std::string id = rels_next_id(current);
    rels_text = BASE_TRY(rels_add_relationship(rels_text, id, kTagsRelType, pptx_relative_target(slide_part, name)));
    // New elements take the prefix the slide itself uses, or none where the prefix is empty.
    const std::string p = pic.prefix.empty() ? "" : pic.prefix + ":";
    const std::string tags = fmt::format("<{}tags r:id=\"{}\"/>", p, id);
    const std::string list = fmt::format("<{0}custDataLst>{1}</{0}custDataLst>", p, tags);
    // The cases run from the most complete markup to the least specific spot: add to an existing
    // list, open up an empty list, open up an empty nvPr, else insert a new list. An extension
    // list is tested before the end of nvPr because the schema wants custDataLst ahead of extLst.
    if (pic.cust_data_end) {
      edits.push_back({*pic.cust_data_end, *pic.cust_data_end, tags});
    } else if (pic.cust_data_empty) {
      edits.push_back({pic.cust_data_empty->start, pic.cust_data_empty->end, list});
    } else if (pic.nv_pr_empty) {
      edits.push_back({pic.nv_pr_empty->start, pic.nv_pr_empty->end, fmt::format("<{0}nvPr>{1}</{0}nvPr>", p, list)});
    } else if (pic.ext_lst) {
      edits.push_back({*pic.ext_lst, *pic.ext_lst, list});
    } else if (pic.nv_pr_end) {
      edits.push_back({*pic.nv_pr_end, *pic.nv_pr_end, list});
    } else {
      return base::fail("the picture has no p:nvPr to attach tags to");
    }
  }
  // The slide and its relationships are put together, after the last check that can return an
  // error, so a failed call does not leave one referring to an id the other lacks.
  pptx_package_put(package, rels_name, std::move(rels_text));
  pptx_package_put(package, slide_part, xml_apply_edits(xml, std::move(edits)));
  return {};
}

}  // namespace pelnor::pptx_file

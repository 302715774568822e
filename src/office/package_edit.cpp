/*
 * Keeps an in-memory package consistent while its parts are edited. XML parts are parsed into
 * trees, changed and stored again as text; removing or copying a part also handles its
 * relationships part and its Override, so the three stay matched. Relationships are added by
 * editing the text of the .rels part but removed through its parsed tree. Failures are returned as
 * results, except that the slide size falls back to a default and part removal reports nothing.
 */
#include "office/package_edit.h"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.h"
#include "office/ooxml_names.h"
#include "office/part_name.h"
#include "pptx_file/chart_picture.h"

namespace pelnor::office {

namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

std::string new_rels_text() {
  return fmt::format("{}<Relationships xmlns=\"{}\"/>", kXmlDeclaration, kPackageRelationshipsNs);
}

// PartName starts with a slash and package part names do not: "/ppt/slides/slide1.xml" matches
// "ppt/slides/slide1.xml". The size test comes first and guarantees at least one character, so
// front() is not reached on an empty string.
bool is_override_for(const EditorXmlElement& e, std::string_view part) {
  if (xml_local_name(e.name) != "Override") return false;
  const auto name = e.attr("PartName");
  return name && name->size() == part.size() + 1 && name->front() == '/' &&
         base::equals_ignore_ascii_case(std::string_view(*name).substr(1), part);
}

}  // namespace

// The result is a view into the argument and lives no longer than that text. A type without a
// slash comes back whole.
std::string_view rel_short_type(std::string_view rel_type) {
  const std::size_t slash = rel_type.rfind('/');
  return slash == std::string_view::npos ? rel_type : rel_type.substr(slash + 1);
}

base::Result<EditorXmlDocument> pptx_read_xml_part(const PptxPackage& package, std::string_view part) {
  const std::string_view text = BASE_TRY(pptx_file::pptx_package_text(package, part));
  return BASE_TRY_CONTEXT(xml_parse_tree(text), "{}: ", part);
}

void pptx_write_xml_part(PptxPackage& package, std::string_view part, const EditorXmlDocument& document) {
  pptx_file::pptx_package_put(package, part, xml_write_document(document));
}

SlideSize pptx_slide_size(const PptxPackage& package) {
  const auto doc = pptx_read_xml_part(package, "ppt/presentation.xml");
  return pptx_slide_size_of(doc ? &*doc : nullptr);
}

SlideSize pptx_slide_size_of(const EditorXmlDocument* presentation) {
  if (!presentation) return {};
  const auto* size = presentation->root.child("sldSz");
  if (!size) return {};
  const auto cx = size->attr_int("cx");
  const auto cy = size->attr_int("cy");
  // Both values or neither: a width read from the file is not paired with a default height.
  if (!cx || !cy) return {};
  return {*cx, *cy};
}

void pptx_remove_part(PptxPackage& package, std::string_view part) {
  const std::string rels = pptx_file::pptx_rels_part_name(part);
  // Names are compared exactly here, while the Override match below ignores ASCII case.
  std::erase_if(package.parts, [&](const pptx_file::PptxPart& p) { return p.name == part || p.name == rels; });
  auto types = pptx_read_xml_part(package, kContentTypesPart);
  if (!types) return;
  const std::size_t before = types->root.children.size();
  std::erase_if(types->root.children, [&](const EditorXmlNode& node) {
    const auto* e = node.element();
    return e && is_override_for(*e, part);
  });
  // A part typed by its extension's Default has no Override, and then the content types part is
  // not rewritten.
  if (types->root.children.size() != before) pptx_write_xml_part(package, kContentTypesPart, *types);
}

base::Result<std::string> pptx_copy_part(PptxPackage& package, std::string_view part) {
  if (!pptx_file::pptx_package_part(package, part)) return base::fail(fmt::format("the package has no {}", part));
  // The number is dropped before a new one is sought, so a copy of slide12.xml is numbered among
  // the slides and does not become something like slide121.xml.
  const auto [stem, extension] = part_name_split(part);
  const std::string name = pptx_file::pptx_unique_part_name(package, stem, extension);
  pptx_file::pptx_package_copy(package, part, name);
  if (const auto rels = pptx_file::pptx_package_bytes(package, pptx_file::pptx_rels_part_name(part))) {
    // The relationships are copied byte for byte, so the Ids used in the copied markup still
    // resolve. Relative targets hold too, because the stem keeps the folder.
    pptx_file::pptx_package_put(package, pptx_file::pptx_rels_part_name(name), std::string(*rels));
  }
  // The loop walks a parsed tree of its own, so adding an Override to the package does not disturb
  // it. Without a matching Override the copy gets none either.
  if (const auto types = pptx_read_xml_part(package, kContentTypesPart)) {
    for (const auto& node : types->root.children) {
      const auto* e = node.element();
      if (!e || !is_override_for(*e, part)) continue;
      if (const auto content_type = e->attr("ContentType")) {
        BASE_TRY_VOID(pptx_file::content_types_add_override(package, name, *content_type));
      }
      break;
    }
  }
  return name;
}

base::Status pptx_ensure_image_default(PptxPackage& package, std::string_view extension) {
  static constexpr std::pair<std::string_view, std::string_view> kImageTypes[] = {
      {"png", "image/png"},  {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"bmp", "image/bmp"},  {"svg", "image/svg+xml"}, {"tif", "image/tiff"},  {"tiff", "image/tiff"},
  };
  const std::string lower = base::ascii_lower(extension);
  for (const auto& [ext, type] : kImageTypes) {
    if (ext == lower) return pptx_file::content_types_add_default(package, lower, type);
  }
  return base::fail(fmt::format("images of type .{} are not supported; use png, jpg, gif, bmp, svg or tiff.", lower));
}

base::Result<std::string> pptx_add_relationship(PptxPackage& package, std::string_view source,
                                                std::string_view short_type, std::string_view target) {
  const std::string rels_part = pptx_file::pptx_rels_part_name(source);
  auto rels = pptx_file::pptx_part_rels(package, source);
  // Parsing the part as XML comes first because it gives the more exact message; if it parses
  // after all, the relationship reader's own error is reported.
  if (!rels) {
    // A relationships part that cannot be read: refuse rather than risk an Id it already holds.
    BASE_TRY(pptx_read_xml_part(package, rels_part));
    return base::fail(fmt::format("{}: {}", rels_part, rels.error()));
  }
  for (const auto& rel : *rels) {
    // The target is compared as passed in, not in the relative form written below. External
    // relationships are skipped, since their targets are not parts of the package.
    if (!rel.external && rel.target == target && rel_short_type(rel.rel_type) == short_type) return rel.id;
  }
  std::string text;
  if (const auto existing = pptx_file::pptx_package_bytes(package, rels_part)) {
    if (!base::is_valid_utf8(*existing)) return base::fail(fmt::format("{} is not UTF-8", rels_part));
    text = std::string(*existing);
  } else {
    text = new_rels_text();
  }
  std::string id = pptx_file::rels_next_id(*rels);
  const std::string type = fmt::format("{}{}", kRelTypePrefix, short_type);
  std::string updated =
      BASE_TRY(pptx_file::rels_add_relationship(text, id, type, pptx_file::pptx_relative_target(source, target)));
  pptx_file::pptx_package_put(package, rels_part, std::move(updated));
  return id;
}

base::Status pptx_remove_relationship(PptxPackage& package, std::string_view source, std::string_view id) {
  const std::string rels_part = pptx_file::pptx_rels_part_name(source);
  if (!pptx_file::pptx_package_bytes(package, rels_part)) return {};
  auto doc = BASE_TRY(pptx_read_xml_part(package, rels_part));
  // The part the relationship pointed to is not removed here; pptx_remove_part does that.
  doc.root.remove_children_by_rel_id(id);
  pptx_write_xml_part(package, rels_part, doc);
  return {};
}

}  // namespace pelnor::office

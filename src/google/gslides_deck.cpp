#include "google/gslides_deck.h"

#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/json.h"
#include "base/num.h"
#include "google/gslides_json_read.h"

namespace pelnor::google {

using base::json::Json;
using base::json::find;

namespace {

// Content placeholders: the slide fills them with its own shapes, so they are no decoration.
constexpr std::array<std::string_view, 10> kContentPlaceholders = {
    "TITLE", "CENTERED_TITLE", "SUBTITLE", "BODY", "OBJECT", "CHART", "TABLE", "MEDIA", "SLIDE_IMAGE", "PICTURE"};

bool is_content_placeholder(const Json& element) {
  const std::string* type = json_text_at(element, {"shape", "placeholder", "type"});
  if (type == nullptr) return false;
  for (std::string_view content : kContentPlaceholders) {
    if (*type == content) return true;
  }
  return false;
}

std::int64_t page_dimension(const Json& presentation, std::string_view key, std::int64_t fallback) {
  const Json* size = find(presentation, {"pageSize"});
  if (size == nullptr) return fallback;
  const std::optional<double> emu = gslides_dimension_emu(find(*size, {key}));
  if (!emu) return fallback;
  return base::saturating_cast<std::int64_t>(base::round_half_away(*emu));
}

// The first entry of presentation[key] whose "objectId" is `id`.
const Json* page_by_id(const Json& presentation, std::string_view key, const std::string* id) {
  if (id == nullptr) return nullptr;
  const Json* pages = json_array_at(presentation, {key});
  if (pages == nullptr) return nullptr;
  for (const Json& page : *pages) {
    const std::string* page_id = json_text_at(page, {"objectId"});
    if (page_id != nullptr && *page_id == *id) return &page;
  }
  return nullptr;
}

// The elements each layout and master page gives the slides drawn on it, read once per pair.
using InheritedByPages = std::map<std::pair<const Json*, const Json*>, std::vector<GslidesInheritedElement>>;

const std::vector<GslidesInheritedElement>& inherited_elements(const Json& presentation, const Json& slide,
                                                               const LayoutIndexes& indexes, InheritedByPages& by_pages) {
  const Json* layout = page_by_id(presentation, "layouts", json_text_at(slide, {"slideProperties", "layoutObjectId"}));
  const std::string* master_id = layout != nullptr ? json_text_at(*layout, {"layoutProperties", "masterObjectId"}) : nullptr;
  if (master_id == nullptr) master_id = json_text_at(slide, {"slideProperties", "masterObjectId"});
  const Json* master = page_by_id(presentation, "masters", master_id);
  auto [at, added] = by_pages.try_emplace({layout, master});
  if (!added) return at->second;
  std::vector<GslidesInheritedElement>& out = at->second;
  const std::pair<const Json*, const char*> pages[] = {{layout, "layout"}, {master, "master"}};
  for (const auto& [page, origin] : pages) {
    if (page == nullptr) continue;
    const Json* elements = json_array_at(*page, {"pageElements"});
    if (elements == nullptr) continue;
    for (const Json& element : *elements) {
      if (is_content_placeholder(element)) continue;
      GslidesElement read = gslides_read_element(element, AffineTransform{}, indexes.frames, indexes.text_sizes);
      if (!read.frame) continue;
      if (read.kind == "placeholder") read.kind = "footer";
      out.push_back(GslidesInheritedElement{std::move(read), origin});
    }
  }
  return out;
}

const Json* notes_elements(const Json& slide) {
  return json_array_at(slide, {"slideProperties", "notesPage", "pageElements"});
}

std::string notes_text(const Json& slide) {
  std::string out;
  bool first = true;
  const Json* elements = notes_elements(slide);
  if (elements == nullptr) return out;
  for (const Json& element : *elements) {
    const std::string* type = json_text_at(element, {"shape", "placeholder", "type"});
    if (type == nullptr || *type != "BODY") continue;
    for (const GslidesParagraph& p : gslides_read_text(find(element, {"shape", "text"}))) {
      if (!first) out += '\n';
      out += p.text;
      first = false;
    }
  }
  return out;
}

bool notes_have_text(const Json& slide) {
  const Json* elements = notes_elements(slide);
  if (elements == nullptr) return false;
  for (const Json& element : *elements) {
    if (gslides_shape_has_text(element)) return true;
  }
  return false;
}

// The compact text base::json::write gives (sorted keys, the same strings and numbers), with
// every "contentUrl" member left out; written directly, as a copy of a large slide only to drop
// a few members would cost more than the rest of reading it.
void write_without_content_urls(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (key == "contentUrl") continue;
        if (!first) out += ',';
        first = false;
        base::json::append_quoted(out, key);
        out += ':';
        write_without_content_urls(member, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        write_without_content_urls(item, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::string: base::json::append_quoted(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::number_integer: out += base::format_i64(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += base::format_u64(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      out += std::isfinite(d) ? base::json::format_float(d) : std::string("null");
      return;
    }
    default: out += base::json::write(value); return;  // null, booleans
  }
}

GslidesSlide read_slide(const Json& presentation, const Json& slide, std::size_t number, const LayoutIndexes& indexes,
                        InheritedByPages& inherited) {
  GslidesSlide out;
  out.object_id = base::json::text_or_empty(slide, {"objectId"});
  out.number = number;
  out.layout_object_id = json_optional_text(slide, {"slideProperties", "layoutObjectId"});
  if (const Json* elements = json_array_at(slide, {"pageElements"})) {
    out.elements.reserve(elements->size());
    for (const Json& element : *elements)
      out.elements.push_back(gslides_read_element(element, AffineTransform{}, indexes.frames, indexes.text_sizes));
  }
  out.has_notes = notes_have_text(slide);
  out.notes = notes_text(slide);
  out.speaker_notes_object_id =
      json_optional_text(slide, {"slideProperties", "notesPage", "notesProperties", "speakerNotesObjectId"});
  out.inherited = inherited_elements(presentation, slide, indexes, inherited);
  out.signature = gslides_slide_signature(slide);
  return out;
}

GslidesLayout read_layout(const Json& layout, const LayoutFrameIndex& frames) {
  GslidesLayout out;
  out.object_id = base::json::text_or_empty(layout, {"objectId"});
  out.name = base::json::text_or_empty(layout, {"layoutProperties", "name"});
  out.display_name = base::json::text_or_empty(layout, {"layoutProperties", "displayName"});
  const Json* elements = json_array_at(layout, {"pageElements"});
  if (elements == nullptr) return out;
  for (const Json& element : *elements) {
    const Json* placeholder = find(element, {"shape", "placeholder"});
    const std::string* id = json_text_at(element, {"objectId"});
    if (placeholder == nullptr || id == nullptr) continue;
    GslidesLayoutPlaceholder& p = out.placeholders.emplace_back();
    p.object_id = *id;
    const std::string* type = json_text_at(*placeholder, {"type"});
    p.type = type != nullptr ? *type : std::string("BODY");
    p.index = json_non_negative_integer(find(*placeholder, {"index"})).value_or(0);
    if (const auto frame = frames.find(*id); frame != frames.end()) p.frame = frame->second;
  }
  return out;
}

}  // namespace

std::string gslides_slide_signature(const Json& slide) {
  std::string text;
  write_without_content_urls(slide, text);
  const base::Sha256Digest digest = base::sha256(text);
  return base::hex_prefix(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), 8);
}

GslidesDeck gslides_parse_presentation(const Json& presentation) {
  const LayoutIndexes indexes = gslides_layout_indexes(presentation);
  GslidesDeck deck;
  deck.page_width_emu = page_dimension(presentation, "width", kDefaultPageWidthEmu);
  deck.page_height_emu = page_dimension(presentation, "height", kDefaultPageHeightEmu);
  if (const Json* slides = json_array_at(presentation, {"slides"})) {
    deck.slides.reserve(slides->size());
    std::size_t number = 0;
    InheritedByPages inherited;
    for (const Json& slide : *slides) deck.slides.push_back(read_slide(presentation, slide, ++number, indexes, inherited));
  }
  if (const Json* layouts = json_array_at(presentation, {"layouts"})) {
    deck.layouts.reserve(layouts->size());
    for (const Json& layout : *layouts) deck.layouts.push_back(read_layout(layout, indexes.frames));
  }
  deck.presentation_id = base::json::text_or_empty(presentation, {"presentationId"});
  deck.title = base::json::text_or_empty(presentation, {"title"});
  deck.revision_id = json_optional_text(presentation, {"revisionId"});
  deck.brand = deck_brand_read(presentation);
  return deck;
}

}  // namespace pelnor::google

/*
 * Finds the theme part of a presentation package and reads colours and fonts from its XML in a
 * single streaming pass. The functions that take package bytes open the package, follow its
 * relationships to the theme text and pass that to a reader that needs the text alone. Colour and
 * font readers share one scanner, which reports the tags inside wanted elements together with the
 * position of the wanted name; that position selects the result slot. No state outlives a call.
 */
#include "templates/pptx_theme_colors.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/text.h"

namespace pelnor::templates {

namespace xml = base::xml;
using pptx_file::PptxPackage;

namespace {

constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
constexpr std::size_t kMaxFontNameBytes = 80;
// The slot of a scan while it is outside every wanted element.
constexpr std::size_t kOutside = static_cast<std::size_t>(-1);

// Takes the first internal relationship whose type ends in "/theme". If its target cannot be read
// the answer is none; later theme relationships are not tried.
std::optional<std::string> first_theme_of(const PptxPackage& package, std::string_view part) {
  auto rels = pptx_file::pptx_part_rels(package, part);
  if (!rels) return std::nullopt;
  for (const auto& r : *rels) {
    if (r.external || !r.rel_type.ends_with("/theme")) continue;
    auto text = pptx_file::pptx_package_text(package, r.target);
    if (!text) return std::nullopt;
    // The result owns its text because theme_text_of destroys its package on return.
    return std::string(*text);
  }
  return std::nullopt;
}

// Streams the start and empty tags of `text` with their depth change; false on an XML error.
template <class F>
bool each_tag(std::string_view text, F on_tag) {
  xml::Tokenizer tok(text, pptx_file::package_xml_options());
  for (;;) {
    auto t = tok.next();
    if (!t) return false;
    if (t->kind == xml::TokenKind::End) return true;
    // End tags are passed on as well, since each_inside needs them to see where a wanted element
    // closes.
    if (t->kind == xml::TokenKind::StartTag || t->kind == xml::TokenKind::EmptyTag || t->kind == xml::TokenKind::EndTag)
      on_tag(*t);
  }
}

// Streams the tags inside each element named in `wanted` (its own start and end tags left out),
// with the position of its name in `wanted`; false on an XML error. Nested wanted names count
// as inner tags.
template <class F>
bool each_inside(std::string_view text, std::span<const std::string_view> wanted, F on_inner) {
  // `depth` counts the open elements from the wanted one inwards. For <accent1><sysClr/></accent1>
  // it is 1 after accent1, unchanged by the empty sysClr, and 0 at the end tag, which puts the
  // scan outside again.
  std::size_t current = kOutside;
  int depth = 0;
  return each_tag(text, [&](const xml::Token& t) {
    const auto name = pptx_file::xml_local_name(t.name);
    if (current == kOutside) {
      // An empty wanted element has no inside and no end tag to bring `depth` back to 0, so
      // entering on one would attribute the following tags to the wrong slot.
      if (t.kind != xml::TokenKind::StartTag) return;
      const auto it = std::ranges::find(wanted, name);
      if (it == wanted.end()) return;
      current = static_cast<std::size_t>(it - wanted.begin());
      depth = 1;
      return;
    }
    if (t.kind == xml::TokenKind::EndTag) {
      if (--depth == 0) current = kOutside;
      return;
    }
    on_inner(current, t, name);
    if (t.kind == xml::TokenKind::StartTag) ++depth;
  });
}

// The theme part of a package's bytes, as pptx_theme_part_text finds it.
std::optional<std::string> theme_text_of(std::string_view pptx_bytes) {
  auto package = pptx_file::pptx_package_open(pptx_bytes);
  if (!package) return std::nullopt;
  return pptx_theme_part_text(*package);
}

std::vector<std::string> scan_package(std::string_view bytes, const std::vector<std::string_view>& wanted) {
  const auto text = theme_text_of(bytes);
  if (!text) return {};
  return pptx_theme_read(*text, wanted);
}

}  // namespace

std::optional<std::string> pptx_theme_part_text(const PptxPackage& package) {
  auto rels = pptx_file::pptx_part_rels(package, kPresentationPart);
  if (!rels) return std::nullopt;
  for (const auto& r : *rels) {
    if (r.external || !r.rel_type.ends_with("/slideMaster")) continue;
    if (auto theme = first_theme_of(package, r.target)) return theme;
    break;  // only the first master is consulted
  }
  // Reached when the presentation has no internal slide master relationship, or when its first
  // master led to no theme.
  return first_theme_of(package, kPresentationPart);
}

std::optional<std::string> theme_color_hex(const xml::Token& element, std::string_view local_name) {
  std::optional<std::string> value;
  if (local_name == "srgbClr") {
    value = pptx_file::xml_event_attribute(element, "val");
  } else if (local_name == "sysClr") {
    // The mere presence of lastClr decides, so a malformed lastClr gives none and does not fall
    // back to "val". A sysClr's "val" is usually a name: "windowText" alone fails the length test
    // below, while lastClr="000000" beside it gives "#000000".
    const bool has_last = std::ranges::any_of(element.attributes, [](const auto& a) { return a.name == "lastClr"; });
    value = pptx_file::xml_event_attribute(element, has_last ? "lastClr" : "val");
  }
  if (!value) return std::nullopt;
  // For example " #1f4e79 " is trimmed, loses its "#" and comes out as "#1F4E79". Three-digit or
  // eight-digit forms are refused, not expanded.
  std::string_view v = base::trim(*value);
  while (v.starts_with('#')) v.remove_prefix(1);
  if (v.size() != 6) return std::nullopt;
  std::string out = "#";
  for (char c : v) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return std::nullopt;
    out += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::vector<std::string> pptx_theme_read(std::string_view theme_xml, const std::vector<std::string_view>& wanted) {
  // One slot per wanted name keeps the caller's order whatever the order in the theme. A tag that
  // gives no colour leaves its slot open for a later one.
  std::vector<std::optional<std::string>> slots(wanted.size());
  const bool ok = each_inside(theme_xml, wanted, [&](std::size_t slot, const xml::Token& t, std::string_view name) {
    if (!slots[slot]) slots[slot] = theme_color_hex(t, name);
  });
  std::vector<std::string> out;
  // Colours found before an XML error are dropped too, so a broken theme never gives a partial
  // list.
  if (!ok) return out;
  // Empty slots are closed up, so an index does not identify a name: with accent2 unreadable,
  // accent3 stands at index 1.
  for (auto& s : slots)
    if (s) out.push_back(std::move(*s));
  return out;
}

std::optional<std::string> font_name_clean(std::string_view name) {
  const std::string_view trimmed = base::trim(name);
  if (trimmed.empty() || trimmed.size() > kMaxFontNameBytes || trimmed.starts_with('+')) return std::nullopt;
  // The check runs on decoded characters because UTF-8 uses the bytes 0x80 to 0x9F inside ordinary
  // letters: "À" is C3 80, and a test by byte would refuse it.
  const std::u32string scalars = base::to_utf32(trimmed);
  for (char32_t c : scalars) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'<' || c == U'>') return std::nullopt;
  }
  return std::string(trimmed);
}

std::optional<std::string> pptx_theme_font_read(std::string_view theme_xml) {
  static constexpr std::array<std::string_view, 2> kFonts = {"minorFont", "majorFont"};  // body, title
  std::array<std::optional<std::string>, 2> slots;
  const bool ok = each_inside(theme_xml, kFonts, [&](std::size_t slot, const xml::Token& t, std::string_view name) {
    // Only the Latin face counts. A face that font_name_clean refuses leaves the slot empty, which
    // lets the other font stand in.
    if (name == "latin" && !slots[slot]) {
      if (auto face = pptx_file::xml_event_attribute(t, "typeface")) slots[slot] = font_name_clean(*face);
    }
  });
  if (!ok) return std::nullopt;
  // The slot order, not the order in the theme, makes the minor font win.
  return slots[0] ? slots[0] : slots[1];
}

std::vector<std::string> pptx_theme_colors(std::string_view pptx_bytes) {
  return scan_package(pptx_bytes, {"accent1", "accent2", "accent3", "accent4", "accent5", "accent6"});
}

std::vector<std::string> pptx_theme_scheme(std::string_view pptx_bytes) {
  return scan_package(pptx_bytes, {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5",
                                   "accent6", "hlink", "folHlink"});
}

std::optional<std::string> pptx_theme_fonts(std::string_view pptx_bytes) {
  const auto text = theme_text_of(pptx_bytes);
  if (!text) return std::nullopt;
  return pptx_theme_font_read(*text);
}

std::optional<uint64_t> pptx_slide_count(std::string_view pptx_bytes) {
  auto package = pptx_file::pptx_package_open(pptx_bytes);
  if (!package) return std::nullopt;
  auto slides = pptx_file::pptx_slide_id_list(*package);
  if (!slides) return std::nullopt;
  // An empty slide list gives 0, which callers can tell apart from the nullopt of an unreadable
  // package.
  return slides->size();
}

}  // namespace pelnor::templates

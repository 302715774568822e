/*
 * Summarises a deck as JSON by streaming each slide's XML once, and renders the single slide that
 * a key of the summary names. The text scan is a small state machine: runs fill a paragraph
 * buffer, paragraphs gather in the current shape, and the shape's end tag records it if it has
 * text. The layout name comes from a second, shorter stream over the layout part. A key is the
 * slide id in decimal, parsed back and looked up in the loaded deck, so it does not depend on the
 * slide's position.
 */
#include "office/slide_map.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "pptx_file/xml_events.h"

namespace pelnor::office {

using base::xml::TokenKind;
using Json = nlohmann::json;
namespace pf = pelnor::pptx_file;

namespace {

constexpr std::size_t kLabelChars = 28;
constexpr std::size_t kTextChars = 160;
constexpr std::size_t kListedShapes = 12;

constexpr std::string_view kGenericNames[] = {"TextBox", "Text Box", "Rectangle", "Text Placeholder",
                                              "Content Placeholder"};

std::optional<std::string> pull_attr_value(const pf::XmlEvent& e, std::string_view name) {
  return pf::xml_event_attribute(e.token(), name);
}

std::string shape_label(std::string_view name, std::string_view joined) {
  // A name made of a generic word and a number says nothing, so the text stands in for it:
  // "TextBox 7" strips to "TextBox", which is listed, and the label becomes the quoted text.
  // "Revenue 2024" stays, as "Revenue" is not listed, and so does "Rectangle" without digits.
  const std::string_view trimmed = base::trim(name);
  bool from_text = trimmed.empty();
  if (!from_text) {
    std::string_view stripped = trimmed;
    while (!stripped.empty() && stripped.back() >= '0' && stripped.back() <= '9') stripped.remove_suffix(1);
    const bool had_digits = stripped.size() < trimmed.size();
    stripped = base::trim_end(stripped);
    from_text = had_digits && std::ranges::find(kGenericNames, stripped) != std::end(kGenericNames);
  }
  if (!from_text) return std::string(trimmed);
  const std::string_view head = base::trim_end(base::take_scalars(joined, kLabelChars));
  // Measured on the whole text rather than on the trimmed head, so the ellipsis appears exactly
  // when there are more than 28 scalar values.
  const bool cut = base::scalar_count(joined) > kLabelChars;
  return fmt::format("\u201c{}{}\u201d", head, cut ? "\u2026" : "");
}

}  // namespace

SlideTextScan slide_text_scan(std::string_view slide_xml) {
  SlideTextScan out;
  bool in_shape = false;
  bool in_run = false;
  std::string kind;
  std::string name;
  std::vector<std::string> paragraphs;
  std::string buffer;
  auto options = pf::package_xml_options();
  // References then arrive as events of their own, which the Reference case below puts back into
  // the run; the Text case alone would lose them.
  options.references_as_events = true;
  pf::XmlEventReader reader(slide_xml, options);
  for (;;) {
    auto event = reader.next();
    // On a reader error the finished shapes are returned, and a shape still open is dropped.
    if (!event) return out;
    const pf::XmlEvent& e = **event;
    const std::string_view local = pf::xml_local_name(e.name);
    switch (e.kind) {
      case TokenKind::End:
        return out;
      case TokenKind::StartTag:
      case TokenKind::EmptyTag: {
        const bool start = e.kind == TokenKind::StartTag;
        if (start && local == "sp") {
          // The fields below outlive a shape, so they are emptied here; otherwise a shape without
          // a placeholder would inherit the kind of the one before it.
          kind.clear();
          name.clear();
          paragraphs.clear();
          buffer.clear();
          in_shape = true;
        } else if (start && local == "p" && in_shape) {
          buffer.clear();
        } else if (start && local == "t" && in_shape) {
          in_run = true;
        } else if (local == "cNvPr" && in_shape) {
          name = pull_attr_value(e, "name").value_or("");
        } else if (!start && local == "ph" && in_shape) {
          const auto type = pull_attr_value(e, "type");
          // A placeholder without a type counts as BODY, while a shape without a placeholder keeps
          // the empty kind. The type ctrTitle becomes CTRTITLE, the spelling that the title search
          // compares with.
          kind = type ? base::ascii_upper(*type) : "BODY";
        } else if (!start && local == "br" && in_shape) {
          buffer += ' ';
        } else if (start && local == "pic") {
          ++out.pictures_and_charts;
        } else if (local == "chart") {
          ++out.pictures_and_charts;
        }
        break;
      }
      case TokenKind::Text:
        if (in_run) buffer += e.text;
        break;
      case TokenKind::Reference:
        if (in_run) {
          const std::string_view ref = e.name;
          if (ref.starts_with('#')) {
            // A character reference that does not resolve adds nothing to the text.
            if (auto c = base::xml::resolve_reference(ref)) base::append_utf8(buffer, *c);
          } else if (ref == "quot" || ref == "apos" || ref == "amp" || ref == "lt" || ref == "gt") {
            // Dereferenced without a check because these five names are predefined in XML; other
            // entity names are dropped.
            base::append_utf8(buffer, *base::xml::resolve_reference(ref));
          }
        }
        break;
      case TokenKind::EndTag:
        if (local == "t") {
          in_run = false;
        } else if (local == "p" && in_shape) {
          paragraphs.emplace_back(base::trim(buffer));
        } else if (local == "sp") {
          std::string joined;
          for (const auto& p : paragraphs) {
            // Blank paragraphs leave no separator behind: "Q1", "", "Q2" joins to "Q1 / Q2".
            if (p.empty()) continue;
            if (!joined.empty()) joined += " / ";
            joined += p;
          }
          // Shapes without text are left out, so an index into the result is not an index into the
          // slide's shapes. The label is made from the full text, before the cut to 160.
          if (!joined.empty())
            out.shapes.push_back({kind, shape_label(name, joined), std::string(base::take_scalars(joined, kTextChars))});
          in_shape = false;
        }
        break;
      default:
        break;
    }
  }
}

std::string slide_layout_name(const pf::PptxPackage& package, std::string_view slide_part) {
  auto rels = pf::pptx_part_rels(package, slide_part);
  if (!rels) return "";
  const auto layout = std::ranges::find_if(*rels, [](const pf::EditorRelationship& r) {
    // Picks the layout by the folder in its target path, not by the relationship type.
    return !r.external && r.target.find("slideLayouts/") != std::string::npos;
  });
  if (layout == rels->end()) return "";
  auto text = pf::pptx_package_text(package, layout->target);
  if (!text) return "";
  pf::XmlEventReader reader(*text, pf::package_xml_options());
  for (;;) {
    auto event = reader.next();
    if (!event || (*event)->kind == TokenKind::End) return "";
    const pf::XmlEvent& e = **event;
    if ((e.kind == TokenKind::StartTag || e.kind == TokenKind::EmptyTag) && pf::xml_local_name(e.name) == "cSld")
      return pull_attr_value(e, "name").value_or("");
  }
}

Json slide_map_entries(const pf::PptxPackage& package, const std::vector<pf::SlideEntry>& slides) {
  Json entries = Json::array();
  for (const auto& slide : slides) {
    SlideTextScan scan;
    // A slide whose part cannot be read still gets an entry, with no title and no boxes, so the
    // map has one entry for each slide given.
    if (auto text = pf::pptx_package_text(package, slide.part)) scan = slide_text_scan(*text);
    std::string title;
    // An empty title placeholder is not in the scan, so the title falls to the first shape with
    // text, and to "" when there is none.
    const auto titled = std::ranges::find_if(
        scan.shapes, [](const SlideMapTextShape& s) { return s.kind == "TITLE" || s.kind == "CTRTITLE"; });
    if (titled != scan.shapes.end())
      title = titled->text;
    else if (!scan.shapes.empty())
      title = scan.shapes.front().text;
    Json boxes = Json::array();
    // The limit cuts just this list; the title search above has already seen the shapes beyond it.
    for (std::size_t i = 0; i < scan.shapes.size() && i < kListedShapes; ++i)
      boxes.push_back({{"name", scan.shapes[i].label}, {"placeholder", scan.shapes[i].kind}, {"text", scan.shapes[i].text}});
    entries.push_back({{"key", std::to_string(slide.id)},
                       {"number", slide.number},
                       {"layout", slide_layout_name(package, slide.part)},
                       {"title", std::move(title)},
                       {"text_boxes", std::move(boxes)},
                       {"images_and_charts", scan.pictures_and_charts}});
  }
  return entries;
}

base::Result<Json> slide_map_read(std::string_view bytes, std::string_view title) {
  auto package = BASE_TRY(pf::pptx_package_open(bytes));
  const pf::PptxPartIndexScope index(package);  // each slide's parts are found by name
  auto slides = BASE_TRY(pf::pptx_slide_id_list(package));
  return Json{{"title", std::string(title)}, {"slides", slide_map_entries(package, slides)}};
}

base::Result<std::string> slide_picture_by_key(const SlideDeckLoad& deck_load, const SlidePngRender& png_render,
                                               std::string bytes, std::string_view key, std::uint32_t width_px) {
  // Parsed before the deck is loaded, so a malformed key costs no load. Blanks around the number
  // are accepted, though the error shows the key as given.
  const auto id = pf::parse_u32(base::trim(key));
  if (!id) return base::fail(fmt::format("\"{}\" is not a slide id.", key));
  auto revision = BASE_TRY(deck_load(std::move(bytes)));
  const auto& slides = revision->slides;
  const auto slide = std::ranges::find_if(slides, [&](const documents::SlideRevision::Slide& s) { return s.id == *id; });
  if (slide == slides.end()) return base::fail(fmt::format("The deck has no slide {}.", key));
  // The renderer wants a zero-based index, which is the slide's offset in the same revision that
  // is passed along.
  return png_render(revision->id, static_cast<std::size_t>(slide - slides.begin()), width_px);
}

}  // namespace pelnor::office

// Fuzzes the deck model reader with any JSON text: the whole presentation read, every element
// described, the deck brand read and written, and the deck's outline and slide map built on it.
// Checks: nothing crashes; slides are numbered 1..n; signatures are 16 hex digits; inherited
// decorations have frames; the brand read alone equals the deck's; brand colours are "#" and six
// lowercase hex digits and the palette holds at most six; descriptions write as JSON. The
// outline lists the slides asked for, and marks as charts exactly the pictures read with chart
// data, each with a reference that reads back to its deck, slide and picture; slide summaries
// keep their numbers and keys, list at most 12 text boxes of at most 160 characters, and cut no
// character in half. Pictures get chart data from the input's own "chartData" member (no part
// of a deck; the reader ignores it), no chart data or a failed read, in turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "base/text.h"
#include "google/deck/gslides_describe.h"
#include "google/deck_brand.h"
#include "google/gslides_chart_ref.h"
#include "google/gslides_deck.h"
#include "google/targets/outline.h"
#include "google/targets/slide_summary.h"

namespace fuzz_gslides_parse_presentation_fuzz {

using base::json::Json;
using pelnor::google::GslidesDeck;
using pelnor::google::GslidesElement;
namespace targets = pelnor::google::targets;

bool lower_hex(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void check_color(const std::optional<std::string>& color) {
  if (color && (color->size() != 7 || (*color)[0] != '#' || !lower_hex(color->substr(1)))) std::abort();
}

void check_element(const GslidesElement& element) {
  (void)base::json::write(pelnor::google::deck::gslides_element_json(element));
  for (const GslidesElement& child : element.children) check_element(child);
}

bool id_text(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == ':' || c == '_'))
      return false;
  return true;
}

void check_text(const Json& value, std::size_t max_chars) {
  if (!value.is_string()) std::abort();
  const std::string& text = value.get_ref<const std::string&>();
  if (!base::is_valid_utf8(text) || base::scalar_count(text) > max_chars) std::abort();
}

void check_slide_summaries(const GslidesDeck& deck) {
  for (const auto& slide : deck.slides) {
    const Json summary = targets::gslides_slide_summary(deck, slide);
    if (summary.at("number") != slide.number || summary.at("key") != slide.object_id) std::abort();
    const Json& boxes = summary.at("text_boxes");
    if (!boxes.is_array() || boxes.size() > targets::kSlideMapTextBoxes) std::abort();
    for (const Json& box : boxes) {
      check_text(box.at("text"), 160);
      check_text(box.at("name"), SIZE_MAX);  // an element's own title is kept whole
    }
    check_text(summary.at("title"), 160);
    (void)base::json::write(summary);
  }
}

// Top-level pictures in turn: chart data, none, a failed read.
std::map<std::string, targets::ImageChartResult> picture_reads(const GslidesDeck& deck, const Json& chart_data) {
  std::map<std::string, targets::ImageChartResult> reads;
  std::size_t turn = 0;
  for (const auto& slide : deck.slides) {
    for (const GslidesElement& element : slide.elements) {
      if (element.kind != "picture") continue;
      switch (turn++ % 3) {
        case 0: reads[element.object_id] = targets::ImageChartData{chart_data}; break;
        case 1: reads[element.object_id] = targets::ImageNoChartData{true}; break;
        default: reads[element.object_id] = targets::ImageReadFailed{"unreadable"}; break;
      }
    }
  }
  return reads;
}

void check_outline(const GslidesDeck& deck, const Json& input) {
  const Json chart_data = input.is_object() && input.contains("chartData") ? input["chartData"] : Json::object();
  const auto reads = picture_reads(deck, chart_data);
  // Every slide, then the odd-numbered ones.
  for (const bool odd_only : {false, true}) {
    std::vector<std::size_t> asked;
    if (odd_only)
      for (const auto& slide : deck.slides)
        if (slide.number % 2 == 1) asked.push_back(slide.number);
    if (odd_only && asked.empty()) continue;
    const Json outline = targets::gslides_deck_outline(deck, asked, reads);
    if (outline.at("slide_count") != deck.slides.size()) std::abort();
    const Json& slides = outline.at("slides");
    if (slides.size() != (odd_only ? asked.size() : deck.slides.size())) std::abort();
    for (const Json& entry : slides) {
      const auto& slide = deck.slides.at(entry.at("slide").get<std::size_t>() - 1);
      const Json& shapes = entry.at("shapes");
      if (shapes.size() != slide.elements.size()) std::abort();
      for (std::size_t i = 0; i < shapes.size(); ++i) {
        const GslidesElement& element = slide.elements[i];
        const auto read = reads.find(element.object_id);
        const bool chart = read != reads.end() && std::holds_alternative<targets::ImageChartData>(read->second);
        if ((shapes[i].at("kind") == "halvestrom_chart") != chart) std::abort();
        if (!chart) continue;
        const Json& reference = shapes[i].at("chart").at("chart_ref");
        if (!reference.is_string()) std::abort();
        if (!id_text(deck.presentation_id) || !id_text(slide.object_id) || !id_text(element.object_id)) continue;
        const auto parsed = pelnor::google::gslides_chart_ref_parse(reference.get<std::string>());
        if (!parsed || parsed->presentation_id != deck.presentation_id || parsed->slide_id != slide.object_id ||
            parsed->image_id != element.object_id)
          std::abort();
      }
    }
    (void)base::json::write(outline);
  }
}

}  // namespace fuzz_gslides_parse_presentation_fuzz

FUZZ_TARGET(gslides_parse_presentation_fuzz) {
  using namespace fuzz_gslides_parse_presentation_fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = base::json::parse(text);
  if (!value) return 0;
  const pelnor::google::GslidesDeck deck = pelnor::google::gslides_parse_presentation(*value);
  for (std::size_t i = 0; i < deck.slides.size(); ++i) {
    const auto& slide = deck.slides[i];
    if (slide.number != i + 1) std::abort();
    if (slide.signature.size() != 16 || !lower_hex(slide.signature)) std::abort();
    for (const GslidesElement& element : slide.elements) check_element(element);
    for (const auto& inherited : slide.inherited) {
      if (!inherited.element.frame || (inherited.origin != "layout" && inherited.origin != "master")) std::abort();
      check_element(inherited.element);
    }
  }
  (void)base::json::write(pelnor::google::deck::gslides_page_size_px_json(deck));

  const pelnor::google::DeckBrand brand = pelnor::google::deck_brand_read(*value);
  if (!(brand == deck.brand)) std::abort();
  if (brand.chart_palette.size() > 6) std::abort();
  for (const std::string& color : brand.chart_palette) check_color(color);
  check_color(brand.background);
  check_color(brand.title.color);
  check_color(brand.body.color);
  (void)base::json::write(pelnor::google::brand_json(brand));
  (void)base::json::write(pelnor::google::brand_chart_style_json(brand));
  (void)pelnor::google::brand_text_style_summary(brand.title);

  check_slide_summaries(deck);
  check_outline(deck, *value);
  return 0;
}

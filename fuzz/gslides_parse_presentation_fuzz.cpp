// Fuzzes the deck model reader with any JSON text: the whole presentation read, every element
// described and the deck brand read and written.
// Checks: nothing crashes; slides are numbered 1..n; signatures are 16 hex digits; inherited
// decorations have frames; the brand read alone equals the deck's; brand colours are "#" and six
// lowercase hex digits and the palette holds at most six; descriptions write as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json.h"
#include "google/deck/gslides_describe.h"
#include "google/deck_brand.h"
#include "google/gslides_deck.h"

namespace {

using pelnor::google::GslidesElement;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
  return 0;
}

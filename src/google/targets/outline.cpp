/*
 * Turns a GslidesDeck that has already been read into the JSON outline of its slides, and offers
 * two helpers that walk element trees. gslides_deck_outline picks the wanted slides, builds each
 * through slide_outline and slide_shapes, passes the finished list to the layout report, and then
 * adds deck-wide facts. The charts map, keyed by element object id, decides which shapes are
 * presented as charts. gslides_text_boxes and gslides_count_kind work on their own and recurse
 * into child elements.
 */
#include "google/targets/outline.h"

#include <algorithm>
#include <variant>

#include "base/json.h"
#include "base/text.h"
#include "google/deck/gslides_describe.h"
#include "google/deck_brand.h"
#include "google/google_refs.h"
#include "google/gslides_chart_ref.h"
#include "pptx_file/chart_list.h"
#include "slides/slide_layout_check.h"

namespace pelnor::google::targets {

using base::json::Json;

namespace {

// Returns a reference into the layout, so the deck must outlive its use.
const std::string& layout_label(const GslidesLayout& layout) {
  return layout.display_name.empty() ? layout.name : layout.display_name;
}

Json layouts_list(const GslidesDeck& deck) {
  Json out = Json::array();
  std::size_t index = 0;
  for (const GslidesLayout& layout : deck.layouts) {
    // The pre-increment makes the listed index start at 1.
    out.push_back(Json{{"index", ++index}, {"layout_id", layout.object_id}, {"name", layout_label(layout)},
                       {"type", layout.name}});
  }
  return out;
}

// The chart object of a picture that carries chart data.
Json chart_entry(const std::string& reference, const Json& chart_data) {
  Json chart{{"chart_ref", reference}, {"payload", "png"}, {"summary", pptx_file::chart_data_summary_text(chart_data)}};
  if (auto title = pptx_file::chart_data_title_text(chart_data)) chart["title"] = *title;
  // The small table is preferred, and series values are tried when there is none. If neither is
  // available, the entry carries just the summary and perhaps a title.
  if (auto table = pptx_file::chart_data_small_table(chart_data)) {
    chart["data"] = std::move(*table);
  } else if (auto values = pptx_file::chart_data_series_values(chart_data)) {
    chart["values"] = std::move(*values);
  }
  return chart;
}

Json slide_shapes(const GslidesDeck& deck, const GslidesSlide& slide,
                  const std::map<std::string, ImageChartResult>& charts) {
  Json shapes = Json::array();
  for (const GslidesElement& element : slide.elements) {
    Json entry = deck::gslides_element_json(element);
    auto found = charts.find(element.object_id);
    if (found != charts.end()) {
      // Being in the map isn't enough: the result must hold ImageChartData. With any other
      // alternative the shape keeps the kind gslides_element_json gave it.
      if (const auto* data = std::get_if<ImageChartData>(&found->second)) {
        entry["kind"] = "halvestrom_chart";
        entry["chart"] = chart_entry(
            gslides_chart_ref_text({deck.presentation_id, slide.object_id, element.object_id}), data->chart_data);
      }
    }
    shapes.push_back(std::move(entry));
  }
  return shapes;
}

Json slide_outline(const GslidesDeck& deck, const GslidesSlide& slide,
                   const std::map<std::string, ImageChartResult>& charts) {
  // Stays null when the slide names no layout or names one the deck doesn't list, so the "layout"
  // key is present either way.
  Json layout = nullptr;
  if (slide.layout_object_id) {
    auto it = std::ranges::find(deck.layouts, *slide.layout_object_id, &GslidesLayout::object_id);
    if (it != deck.layouts.end()) layout = layout_label(*it);
  }
  Json out{{"slide", slide.number},
           {"slide_id", slide.object_id},
           {"layout", std::move(layout)},
           {"url", google_ref_url("gslides:" + deck.presentation_id) + "#slide=id." + slide.object_id},
           {"shapes", slide_shapes(deck, slide, charts)},
           {"notes", slide.notes}};
  if (slide.has_notes) out["has_notes"] = true;
  if (!slide.inherited.empty()) {
    Json masters = Json::array();
    for (const GslidesInheritedElement& inherited : slide.inherited) {
      Json entry = deck::gslides_element_json(inherited.element);
      entry["source"] = inherited.origin;
      masters.push_back(std::move(entry));
    }
    out["master_elements"] = std::move(masters);
    out["master_elements_note"] =
        "drawn behind the slide by its layout or master; not editable here. Keep new shapes clear of their frame_px.";
  }
  return out;
}

bool has_brand(const DeckBrand& brand) {
  auto set = [](const BrandTextStyle& s) { return s.font || s.color || s.bold; };
  return !brand.chart_palette.empty() || set(brand.title) || set(brand.body) || brand.background.has_value();
}

// Joins the trimmed, non-blank paragraphs with " / ", so "Plan ", "" and "2 steps" give "Plan / 2
// steps". An element with nothing but blank text gives an empty string, which gslides_text_boxes
// takes as no text box.
std::string joined_text(const GslidesElement& element) {
  std::string out;
  for (const GslidesParagraph& paragraph : element.paragraphs) {
    const std::string_view line = base::trim(paragraph.text);
    if (line.empty()) continue;
    if (!out.empty()) out += " / ";
    out += line;
  }
  return out;
}

}  // namespace

Json gslides_deck_outline(const GslidesDeck& deck, const std::vector<std::size_t>& slide_numbers,
                          const std::map<std::string, ImageChartResult>& charts) {
  const Json size = deck::gslides_page_size_px_json(deck);
  std::vector<std::size_t> wanted = slide_numbers;
  // binary_search below needs sorted numbers, and sorting a copy leaves the caller's list alone.
  // An empty list selects all slides; otherwise slides come out in deck order, repeated numbers
  // have no extra effect and unknown ones are ignored.
  std::ranges::sort(wanted);
  Json slides = Json::array();
  for (const GslidesSlide& slide : deck.slides) {
    if (!wanted.empty() && !std::ranges::binary_search(wanted, slide.number)) continue;
    slides.push_back(slide_outline(deck, slide, charts));
  }
  // Has to run before slides is moved into the result below.
  slides::slide_shapes_report(slides, size);
  Json out{{"slide_size_px", size},
           {"slide_count", deck.slides.size()},
           {"layouts", layouts_list(deck)},
           {"slides", std::move(slides)}};
  if (has_brand(deck.brand)) out["brand"] = brand_json(deck.brand);
  return out;
}

// Appends to out without clearing it, parent before children, so nested elements end up in one
// flat list.
void gslides_text_boxes(const std::vector<GslidesElement>& elements, std::vector<GslidesTextBox>& out) {
  for (const GslidesElement& element : elements) {
    const std::string text = joined_text(element);
    if (!text.empty()) {
      GslidesTextBox box;
      box.placeholder_type = element.placeholder ? element.placeholder->type : std::string();
      const std::string_view title = base::trim(element.title);
      if (!title.empty()) {
        box.name = std::string(title);
      } else {
        // Without a title, the box is named by its quoted opening text: 40 characters are cut to
        // 28 plus an ellipsis, while exactly 28 stay whole.
        box.name = "\u201c" + base::string_take_chars(text, 28) + (base::scalar_count(text) > 28 ? "\u2026" : "") +
                   "\u201d";
      }
      box.text = base::string_take_chars(text, 160);
      out.push_back(std::move(box));
    }
    gslides_text_boxes(element.children, out);
  }
}

std::size_t gslides_count_kind(const std::vector<GslidesElement>& elements, std::string_view kind) {
  std::size_t count = 0;
  for (const GslidesElement& element : elements) {
    // A matching element is counted and its children are still searched, so a match nested in
    // another match adds to the total as well.
    if (element.kind == kind) ++count;
    count += gslides_count_kind(element.children, kind);
  }
  return count;
}

}  // namespace pelnor::google::targets

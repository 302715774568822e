/*
 * Judges a drawn chart's data labels in two stages: label_parts_note decides from the chart type
 * alone what cannot be shown, then label_parts_finding starts from that note and searches the
 * layout's data label boxes for the percentage or own text asked for. The boxes carry model series
 * numbers and the asked texts carry table series numbers, so the built model's drawn list joins
 * the two. The first failure supplies the summary; later ones only raise the count.
 */
#include "pages/chart_label_parts.h"

#include <algorithm>

namespace pelnor::pages {

namespace {

using quarvelin::render::ChartBoxKind;
using quarvelin::render::ChartLayoutBox;

bool asks(const ChartFurniture& furniture, std::string_view part) {
  const auto& parts = furniture.data_label_parts;
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}


// The segment's own text the document gives for a table series and category, if any.
const std::string* own_text(const ChartFurniture& furniture, std::size_t series, std::size_t category) {
  for (const ChartLabelText& t : furniture.data_label_texts)
    if (t.series == series && t.category == category) return &t.text;
  return nullptr;
}

bool any_value(const ModelChart& built) {
  for (const auto& s : built.chart.series)
    for (const auto& v : s.values)
      if (v) return true;
  return false;
}

}  // namespace

bool draws_no_parts(const std::string& type) { return type == "scatter" || type == "bubble"; }

bool draws_shares(const std::string& type) {
  return type == "pie" || type == "donut" || type == "stackedBar100" || type == "mekko";
}

std::optional<std::string> label_parts_note(const ChartRecord& doc) {
  const ChartFurniture& furniture = doc.furniture;
  if (furniture.data_label_parts.empty() && furniture.data_label_texts.empty()) return std::nullopt;
  if (draws_no_parts(doc.type)) {
    return "dataLabelParts and dataLabelTexts are not drawn on a " + doc.type +
           " chart: its point labels show what labelContent names (name, x, y, size)";
  }
  if (asks(furniture, "percentage") && !draws_shares(doc.type)) {
    return "percentage labels are not drawn on a " + (doc.type.empty() ? std::string("clusteredBar") : doc.type) +
           " chart: only pie, donut, stackedBar100 and mekko charts show each value's share of a whole";
  }
  return std::nullopt;
}

LabelPartsFinding label_parts_finding(const ChartRecord& doc, const ModelChart& built,
                                      const quarvelin::render::ChartLayout& layout) {
  const ChartFurniture& furniture = doc.furniture;
  LabelPartsFinding out;
  out.summary = label_parts_note(doc);
  if (draws_no_parts(doc.type)) {
    out.mislabelled = out.summary ? 1 : 0;
    return out;
  }
  // Texts given without any parts end here too: own texts are compared only when "text" is among
  // the parts.
  if (furniture.data_label_parts.empty() || furniture.data_labels == false) return out;
  const bool noted = out.summary.has_value();
  const bool percentage = asks(furniture, "percentage"), text = asks(furniture, "text");
  std::size_t drawn = 0;
  for (const ChartLayoutBox& b : layout.boxes) {
    if (b.kind != ChartBoxKind::data_label || !b.point || !b.series) continue;
    ++drawn;
    // With drawn = {2, 0}, a box of model series 0 is compared with the texts of table series 2.
    // An index past the list stands for itself.
    const std::size_t series = *b.series < built.drawn.size() ? built.drawn[*b.series] : *b.series;
    std::string missing;
    if (percentage && b.text.find('%') == std::string::npos) missing = "no percentage";
    const std::string* own = text ? own_text(furniture, series, *b.point) : nullptr;
    if (own && b.text.find(*own) == std::string::npos) missing = "not its text \"" + *own + "\"";
    if (missing.empty()) continue;
    // Only the first failing label is described, and a note about the chart type keeps its place
    // as the summary while the labels are still counted.
    if (++out.mislabelled == 1 && !out.summary) {
      out.summary = "data label \"" + b.text + "\" (label:dataLabel-" + std::to_string(*b.point) + "-" +
                    std::to_string(series) + ") shows " + missing + ", as dataLabelParts asks";
    }
  }
  // A chart without a single value has nothing to label, so it is not reported.
  if (drawn == 0 && any_value(built)) {
    out.mislabelled = 1;
    if (!out.summary) out.summary = "no data labels are drawn, though dataLabels and dataLabelParts ask for them";
  }
  // The total is added only to a summary that describes one label; a type note already speaks for
  // the whole chart.
  if (out.mislabelled > 1 && !noted) *out.summary += " (" + std::to_string(out.mislabelled) + " labels in all)";
  return out;
}

}  // namespace pelnor::pages

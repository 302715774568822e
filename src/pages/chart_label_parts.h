#pragma once
// What a chart's data labels show against what its document asks of them: the parts in their
// order ("absolute", "percentage", "text": dataLabelParts) and the segments' own texts
// (dataLabelTexts). The drawing shows the parts each chart type can show; this says which it
// cannot, and finds the drawn labels that do not show what was asked, so that no answer calls a
// chart fine over labels other than the ones asked for.
#include <cstddef>
#include <optional>
#include <string>

#include "pages/chart_drawing.h"
#include "pages/chart_record.h"
#include "slide-editor/render/chart/chart_layout.h"

namespace pelnor::pages {

// Chart types whose labels show no parts (their point labels follow labelContent), and those
// whose labels can show percentages: a share of a whole is drawn on pies, donuts and 100 %
// stacks only.
bool draws_no_parts(const std::string& type);
bool draws_shares(const std::string& type);

// What of the parts and texts asked for the document's type does not draw; nothing when it
// draws them all (or none were asked for).
std::optional<std::string> label_parts_note(const ChartRecord& record);

struct LabelPartsFinding {
  std::size_t mislabelled = 0;  // data labels drawn without a part asked for (or none drawn at all)
  std::optional<std::string> summary;  // the first case, or the note of a type that draws no parts
};
// The drawn data labels that lack a part the document asks for: a percentage asked for and no
// "%" in the label, a segment's own text asked for and not in its label, and labels turned on
// with parts asked for while none were drawn. A type that draws no parts counts once.
LabelPartsFinding label_parts_finding(const ChartRecord& record, const ModelChart& built,
                                      const quarvelin::render::ChartLayout& layout);

}  // namespace pelnor::pages

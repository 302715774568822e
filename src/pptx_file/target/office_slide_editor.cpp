#include "pptx_file/target/office_slide_editor.h"

#include <optional>
#include <string>
#include <utility>

#include "office/deck_overview.h"
#include "office/slide_edits.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"

namespace pelnor::pptx_file::target {

SlideEditor office_slide_editor() {
  SlideEditor editor;
  editor.apply = [](PptxPackage& package, const std::vector<base::json::Json>& edits) {
    office::SlideEditOutcome outcome = office::pptx_apply_slide_edits(package, edits);
    SlideEditsApplied applied;
    applied.results = std::move(outcome.results);
    applied.failed = outcome.failed;
    for (office::InsertedChart& chart : outcome.inserted_charts) {
      applied.inserted_charts.push_back({std::move(chart.chart_data), chart.slide_id, chart.shape_id});
    }
    applied.resized_pictures = std::move(outcome.resized_pictures);
    applied.touched_slide_ids = std::move(outcome.touched_slide_ids);
    return applied;
  };
  editor.inspect = [](const PptxPackage& package, std::string_view file_id, const std::vector<std::uint64_t>& numbers,
                      std::string_view written) {
    // The layout warnings measure text as the slide renderer lays it out: the deck as written is
    // read by it (and stays loaded for the pictures an assistant asks for next). A deck it cannot
    // read is estimated. A dry run wrote nothing, so its package is written here.
    std::optional<std::string> unwritten;
    if (written.empty()) {
      if (auto bytes = pptx_package_write(package)) written = *(unwritten = std::move(*bytes));
    }
    slides::DeckRevisionPtr drawn;
    if (!written.empty()) {
      if (auto loaded = slides::slide_store().load(written)) drawn = std::move(*loaded);
    }
    return office::pptx_inspect_presentation(package, file_id, numbers, drawn ? &drawn->presentation : nullptr);
  };
  return editor;
}

}  // namespace pelnor::pptx_file::target

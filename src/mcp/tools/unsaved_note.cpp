/*
 * Chooses the note by the kind of chart reference alone; nothing here looks at whether the chart
 * really has unsaved changes, so the caller must know that.
 */
#include "mcp/tools/unsaved_note.h"

#include "app/chart_ref.h"

namespace pelnor::mcp::tools {

std::string chart_unsaved_note(std::string_view chart_ref) {
  const auto kind = app::chart_ref_classify(chart_ref).kind;
  if (kind == app::ChartRefKind::pptx_file || kind == app::ChartRefKind::gslides) {
    return "note: not written to the presentation yet (save_chart writes this chart; update_presentation writes "
           "several in one save)";
  }
  return "note: not saved to disk (use save_chart to persist)";
}

}  // namespace pelnor::mcp::tools

#pragma once
// How large a chart is placed in a Google Docs document.
#include <cstdint>
#include <utility>

#include "base/json.h"
#include "google/targets/docs_read.h"

namespace pelnor::google::targets {

// Points to EMU, rounded half away from zero; not a number gives 0, beyond the range saturates.
std::int64_t docs_points_to_emu(double points);

// The canvas height / width clamped to 0.2..2.0; 0.6 without a usable canvas.
double chart_aspect_ratio(const base::json::Json& chart_data);

// The placed size of an insert_chart in points: width_pt, else the content width capped at 468,
// clamped to 36..1200; height_pt, else the aspect ratio times the width, clamped to 36..1600.
std::pair<double, double> gdocs_chart_size_pt(const base::json::Json& edit, const GDocsDocument& document,
                                              const base::json::Json& chart_data);

}  // namespace pelnor::google::targets

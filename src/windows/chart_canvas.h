#pragma once
// The canvas size a chart document asks for, which sizes chart windows and the charts placed in
// decks.
#include <optional>
#include <utility>

#include "base/json_fwd.h"

namespace pelnor::windows {

// `canvas.width` and `canvas.height`, JSON numbers greater than 0; nothing otherwise.
std::optional<std::pair<double, double>> chart_canvas_size(const base::json::Json& chart_document);

}  // namespace pelnor::windows

#pragma once
// render_chart_preview: the chart exported at a bounded size and shown to the assistant inline.
#include <cstdint>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// The preview file is read only when it is a PNG of at most this size.
inline constexpr std::uint64_t kMaxPreviewPngBytes = 32ull << 20;

struct PreviewSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// The longest side asked for: a non-negative integer token clamped to 128..2048, else 640.
std::uint64_t preview_max_edge(const base::json::Json* max_edge);
// The canvas scaled down (never up) so that its longer side is at most `max_edge`, each side
// rounded half away from zero and at least 1.
PreviewSize preview_size(double canvas_width, double canvas_height, std::uint64_t max_edge);

// A finished tool result (the picture, then its caption; or only the caption when "inline" is
// false), or the error text for the router to stamp.
base::Task<base::Result<base::json::Json>> tool_render_chart_preview(HubClient& hub, base::json::Json arguments);

}  // namespace pelnor::mcp::tools

/*
 * Exports a chart through the Hub as a PNG of limited size and hands back either the picture
 * itself or only the path of its file. tool_render_chart_preview asks for the chart's canvas,
 * scales it with preview_size, requests the export and then reads the file the Hub names. Not
 * learning the canvas is tolerated and a default takes its place; a failure in the other steps
 * ends the call with an error text.
 */
#include "mcp/tools/chart_preview.h"

#include <algorithm>

#include "base/encode.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "mcp/tools/export_failure.h"
#include "mcp/tools/json_numbers.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

constexpr std::uint64_t kDefaultMaxEdge = 640;
constexpr std::uint64_t kMinMaxEdge = 128;
constexpr std::uint64_t kMaxMaxEdge = 2048;
// The canvas a chart page gives a chart that sets none, for a chart whose own cannot be read.
constexpr double kDefaultCanvasWidth = 800;
constexpr double kDefaultCanvasHeight = 600;
// The eight bytes a PNG file starts with. None of them is zero, so the view built from the literal
// covers all eight.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

using base::json::member;

std::optional<double> positive_number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  const double v = value->get<double>();
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!(v > 0)) return std::nullopt;
  return v;
}

std::uint64_t scaled_side(double side, double scale) {
  const std::uint64_t v = base::saturating_cast<std::uint64_t>(base::round_half_away(side * scale));
  // A very flat canvas could otherwise lose a side: 2000 by 1 at a max_edge of 640 scales by 0.32,
  // and the short side would round to 0.
  return std::max<std::uint64_t>(v, 1);
}

// The preview file's bytes, or the short reason it cannot be sent.
base::Result<std::string> read_preview_png(const std::string& path) {
  auto bytes = base::read_file_bounded(path, kMaxPreviewPngBytes);
  if (!bytes) {
    // Error 0 is how the bounded read reports a file over the limit; other values are turned into
    // text as read errors.
    if (bytes.error() == 0) return base::fail("larger than " + std::to_string(kMaxPreviewPngBytes) + " bytes");
    return base::fail(base::file_read_error_text(bytes.error()));
  }
  // Judged by content, so a file that merely has a .png name is not passed on as an image.
  if (!std::string_view(*bytes).starts_with(kPngSignature)) return base::fail("not a PNG file");
  return std::move(*bytes);
}

}  // namespace

// A request of 50 becomes 128 and one of 5000 becomes 2048. A value that is not a non-negative
// integer gets the default and not an error.
std::uint64_t preview_max_edge(const Json* max_edge) {
  const auto v = json_non_negative_integer(max_edge);
  if (!v) return kDefaultMaxEdge;
  return std::clamp(*v, kMinMaxEdge, kMaxMaxEdge);
}

// Both sides share one scale, which keeps the proportions: 1600 by 900 at 640 scales by 0.4 to 640
// by 360. For 800 by 600 at 2048 the ratio of 2.56 is capped at 1, so the size stays. The sides
// must be positive, as the longer one is the divisor.
PreviewSize preview_size(double canvas_width, double canvas_height, std::uint64_t max_edge) {
  const double scale = std::min(1.0, static_cast<double>(max_edge) / std::max(canvas_width, canvas_height));
  return PreviewSize{scaled_side(canvas_width, scale), scaled_side(canvas_height, scale)};
}

base::Task<base::Result<Json>> tool_render_chart_preview(HubClient& hub, Json arguments) {
  using Out = base::Result<Json>;
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return Out(base::fail(chart_ref.error()));
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return Out(base::fail(port.error()));
  const std::uint64_t max_edge = preview_max_edge(member(arguments, "max_edge"));

  double canvas_width = kDefaultCanvasWidth;
  double canvas_height = kDefaultCanvasHeight;
  auto lookup = hub_get_json(hub, *port, "/mcp/get?window_label=" + base::percent_encode(*chart_ref));
  base::Result<Json> state = co_await std::move(lookup);
  // No error is returned when this lookup fails: the preview is still made, in the proportions of
  // the default canvas.
  if (state) {
    if (const Json* canvas = base::json::find(*state, {"chart_data", "canvas"})) {
      const auto w = positive_number(member(*canvas, "width"));
      const auto h = positive_number(member(*canvas, "height"));
      // Both sides or neither, since one real side paired with a default one would give a shape
      // the chart does not have.
      if (w && h) {
        canvas_width = *w;
        canvas_height = *h;
      }
    }
  }
  const PreviewSize size = preview_size(canvas_width, canvas_height, max_edge);

  Json body = Json::object();
  body["window_label"] = *chart_ref;
  body["scale_factor"] = 1;
  body["dimensions"] = Json{{"width", size.width}, {"height", size.height}};
  if (const Json* color = member(arguments, "background_color"); color && color->is_string()) {
    body["background_color"] = *color;
  }
  auto request = hub_post_json(hub, *port, "/mcp/export_png", std::move(body));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return Out(base::fail(tool_export_timeout_text(*chart_ref, reply.error())));
  const Json* png_path = member(*reply, "png_path");
  if (!png_path || !png_path->is_string()) co_return Out(base::fail("preview export did not return a png_path."));
  const std::string path = png_path->get<std::string>();
  // The caption prefers the size the Hub reports for the file and falls back to the size
  // requested.
  const std::uint64_t width = json_non_negative_integer(member(*reply, "width")).value_or(size.width);
  const std::uint64_t height = json_non_negative_integer(member(*reply, "height")).value_or(size.height);
  const std::string head = "chart_ref: " + *chart_ref + "\npreview: " + std::to_string(width) + "x" +
                           std::to_string(height) + "px (max_edge=" + std::to_string(max_edge) + "; ";

  const Json* inline_value = member(arguments, "inline");
  // Only an explicit false turns the picture off; a missing value or one of another type still
  // sends it. With false the file is not opened, so the limits on size and format do not apply.
  if (inline_value && inline_value->is_boolean() && !inline_value->get<bool>()) {
    co_return Out(mcp_text_result(head + "inline=false)\npng_path: " + base::escape_control_chars(path), false));
  }
  base::Result<std::string> bytes = read_preview_png(path);
  if (!bytes) co_return Out(base::fail("failed to read preview png: " + bytes.error()));
  // The size limit applies to the raw file. Base64 adds a third, so a file at the full 32 MiB
  // becomes about 44.7 million characters in the reply.
  co_return Out(mcp_image_result(base::base64_encode(*bytes),
                                 head + "inline image above)\npng_path: " + base::escape_control_chars(path) +
                                     "\nnote: check_chart reports clipping/collisions for a fraction of these tokens."));
}

}  // namespace pelnor::mcp::tools

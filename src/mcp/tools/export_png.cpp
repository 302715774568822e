// export_chart_png: one export request to the Hub, with the preset's scale and background
// unless the call gives its own, and the lines that say where the picture is and how large.
#include <array>

#include "base/json_member.h"
#include "mcp/tools/export_failure.h"
#include "mcp/tools/json_numbers.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"
#include "base/text.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// Values used where the call leaves a setting out. The two settings are filled separately, so a
// call may replace one and keep the other.
struct ExportPreset {
  std::string_view name;
  std::uint64_t scale_factor;
  std::string_view background_color;
};

// preset_of hands out pointers into this table, which holds because it is constant and lives as
// long as the program.
constexpr std::array<ExportPreset, 5> kPresets = {{
    {"slide-light", 2, "#FFFFFF"},
    {"slide-dark", 2, "#0F172A"},
    {"board", 2, "#FFFFFF"},
    {"fpa", 3, "#FFFFFF"},
    {"investor", 3, "#FFFFFF"},
}};

using base::json::member;

// Null stands for no preset, whether the name is missing, not a string or unknown. The match is
// exact, so "Board" gives null and the export goes on without a preset.
const ExportPreset* preset_of(const Json& arguments) {
  const Json* name = member(arguments, "preset");
  if (!name || !name->is_string()) return nullptr;
  for (const ExportPreset& preset : kPresets) {
    if (preset.name == name->get_ref<const std::string&>()) return &preset;
  }
  return nullptr;
}

// For scale and background the call's own value comes first, then the preset's, and with neither
// the key is left out. Preset "fpa" alone sends scale_factor 3 and #FFFFFF; with scale_factor 1
// beside it, 1 is sent and #FFFFFF stays.
Json export_png_request_body(const std::string& chart_ref, const Json& arguments) {
  const ExportPreset* preset = preset_of(arguments);
  Json body = Json::object();
  body["window_label"] = chart_ref;
  if (const Json* path = member(arguments, "file_path"); path && path->is_string()) body["file_path"] = *path;
  // A scale that the number reader does not accept counts as not given, so the preset's still
  // applies.
  if (auto scale = json_non_negative_integer(member(arguments, "scale_factor"))) {
    body["scale_factor"] = *scale;
  } else if (preset) {
    body["scale_factor"] = preset->scale_factor;
  }
  if (const Json* color = member(arguments, "background_color"); color && color->is_string()) {
    body["background_color"] = *color;
  } else if (preset) {
    body["background_color"] = std::string(preset->background_color);
  }
  if (arguments.is_object() && arguments.contains("dimensions")) body["dimensions"] = arguments.at("dimensions");
  return body;
}

}  // namespace

base::Task<ChartToolOutcome> tool_export_png(HubClient& hub, Json arguments) {
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return ChartToolOutcome{chart_ref.error(), true, {}};
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return ChartToolOutcome{port.error(), true, {}};
  auto request = hub_post_json(hub, *port, "/mcp/export_png", export_png_request_body(*chart_ref, arguments));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return ChartToolOutcome{tool_export_timeout_text(*chart_ref, reply.error()), true, {}};

  std::string text = "chart_ref: " + *chart_ref + "\nstatus: exported\npng_path: ";
  if (const Json* path = member(*reply, "png_path"); path && path->is_string()) text += base::escape_control_chars(path->get<std::string>());
  if (const Json* note = member(*reply, "note"); note && note->is_string()) text += "\nnote: " + note->get<std::string>();
  // Each size is printed as a whole pair or not at all: a reply with width 1920 and no height gets
  // neither line.
  for (auto [w, h] : {std::pair<std::string_view, std::string_view>{"width", "height"}, {"canvas_width", "canvas_height"}}) {
    const auto width = json_non_negative_integer(member(*reply, w));
    const auto height = json_non_negative_integer(member(*reply, h));
    if (width && height) {
      text += "\n" + std::string(w) + ": " + std::to_string(*width) + "\n" + std::string(h) + ": " + std::to_string(*height);
    }
  }
  co_return ChartToolOutcome{std::move(text), false, {}};
}

}  // namespace pelnor::mcp::tools

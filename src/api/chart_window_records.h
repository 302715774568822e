#pragma once
// The request records of the local API's chart window routes: create, edit, open, apply, op,
// exports, place, save, save as, close, screenshot and eval. Read from a request body by
// read_request_body (api/request_records.h); a handler receives the finished record.
//
// Kinds: a std::string is required text (null refused, "a string"); std::optional<std::string>
// optional text (null as absent); std::optional<uint32_t> a whole number 0 to 4294967295 written
// without fraction or exponent ("u32"; null as absent); bool a boolean (null refused);
// Json a JSON value held whole (absent and null both null); std::optional<Json> a JSON value,
// null as absent.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::api {

// /mcp/create and /mcp/create_async. Object form only; every key the fields do not name lands
// in `rest` (byte order, last value kept).
struct CreateBody {
  static constexpr std::string_view kName = "CreateBody";
  std::optional<base::json::Json> chart_data;
  std::optional<base::json::Json> chartData;  // a field of its own, used when chart_data has none
  std::optional<std::string> surface;         // "ce", "pptx", or a Hub chart window
  std::optional<base::json::Json> semanticCreate;
  std::optional<std::string> pptx_connection_id;  // also "pptxConnectionId"
  std::optional<std::string> presentation_id;     // also "presentationId"
  bool show = true;
  std::map<std::string, base::json::Json> rest;
};

// /mcp/edit and /mcp/edit_async. Object form only; other keys have no effect.
struct EditBody {
  static constexpr std::string_view kName = "EditBody";
  std::string file_path;
};

// /mcp/open_async. The array form must hold the path (or null).
struct OpenBody {
  static constexpr std::string_view kName = "OpenBody";
  std::optional<std::string> file_path;
};

// /mcp/apply. Neither chart_data nor chart_patch is the handler's refusal, not the reader's.
struct ApplyBody {
  static constexpr std::string_view kName = "ApplyBody";
  std::string window_label;
  std::optional<base::json::Json> chart_data;
  std::optional<base::json::Json> chart_patch;
};

// /mcp/op.
struct OpBody {
  static constexpr std::string_view kName = "OpBody";
  std::string window_label;
  std::string op;
  base::json::Json args;
  bool defer_place = false;
};

// /mcp/save, /mcp/save_as, /mcp/close.
struct WindowActionBody {
  static constexpr std::string_view kName = "WindowActionBody";
  std::string window_label;
  std::optional<std::string> file_path;
};

// /mcp/export_svg: the fields and reading of WindowActionBody under its own name.
struct ExportSvgBody {
  static constexpr std::string_view kName = "ExportSvgBody";
  std::string window_label;
  std::optional<std::string> file_path;
};

// /mcp/place_chart.
struct PlaceChartBody {
  static constexpr std::string_view kName = "PlaceChartBody";
  std::string window_label;
};

// The `dimensions` of an ExportBody.
struct ExportDimensionsBody {
  static constexpr std::string_view kName = "ExportDimensionsBody";
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
};

// /mcp/export_png.
struct ExportBody {
  static constexpr std::string_view kName = "ExportBody";
  std::string window_label;
  std::optional<std::string> file_path;
  std::optional<uint32_t> scale_factor;
  std::optional<std::string> background_color;
  std::optional<ExportDimensionsBody> dimensions;
};

// /mcp/screenshot (read, then refused by the route).
struct ScreenshotBody {
  static constexpr std::string_view kName = "ScreenshotBody";
  std::optional<std::string> window_label;
  std::optional<std::string> file_path;
};

// /mcp/eval (read, then refused by the route).
struct EvalBody {
  static constexpr std::string_view kName = "EvalBody";
  std::string window_label;
  std::string script;
};

base::Result<CreateBody> json_read(base::json::Source& in, base::json::Tag<CreateBody>);
base::Result<EditBody> json_read(base::json::Source& in, base::json::Tag<EditBody>);
base::Result<OpenBody> json_read(base::json::Source& in, base::json::Tag<OpenBody>);
base::Result<ApplyBody> json_read(base::json::Source& in, base::json::Tag<ApplyBody>);
base::Result<OpBody> json_read(base::json::Source& in, base::json::Tag<OpBody>);
base::Result<WindowActionBody> json_read(base::json::Source& in, base::json::Tag<WindowActionBody>);
base::Result<ExportSvgBody> json_read(base::json::Source& in, base::json::Tag<ExportSvgBody>);
base::Result<PlaceChartBody> json_read(base::json::Source& in, base::json::Tag<PlaceChartBody>);
base::Result<ExportDimensionsBody> json_read(base::json::Source& in, base::json::Tag<ExportDimensionsBody>);
base::Result<ExportBody> json_read(base::json::Source& in, base::json::Tag<ExportBody>);
base::Result<ScreenshotBody> json_read(base::json::Source& in, base::json::Tag<ScreenshotBody>);
base::Result<EvalBody> json_read(base::json::Source& in, base::json::Tag<EvalBody>);

base::json::OrderedJson record_json(const CreateBody& r);
base::json::OrderedJson record_json(const EditBody& r);
base::json::OrderedJson record_json(const OpenBody& r);
base::json::OrderedJson record_json(const ApplyBody& r);
base::json::OrderedJson record_json(const OpBody& r);
base::json::OrderedJson record_json(const WindowActionBody& r);
base::json::OrderedJson record_json(const ExportSvgBody& r);
base::json::OrderedJson record_json(const PlaceChartBody& r);
base::json::OrderedJson record_json(const ExportDimensionsBody& r);
base::json::OrderedJson record_json(const ExportBody& r);
base::json::OrderedJson record_json(const ScreenshotBody& r);
base::json::OrderedJson record_json(const EvalBody& r);

}  // namespace pelnor::api

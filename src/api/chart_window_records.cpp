#include "api/chart_window_records.h"

#include "api/request_record_json.h"

namespace pelnor::api {

using namespace record_names;

base::Result<CreateBody> json_read(Source& in, Tag<CreateBody>) {
  // Unknown keys go to `rest`, so they are captured under the body's nesting limit.
  static const auto record = table<CreateBody>()
                                 .optional("chart_data", &CreateBody::chart_data)
                                 .optional("chartData", &CreateBody::chartData)
                                 .optional("surface", &CreateBody::surface)
                                 .optional("semanticCreate", &CreateBody::semanticCreate)
                                 .optional("pptx_connection_id", &CreateBody::pptx_connection_id)
                                 .also("pptxConnectionId")
                                 .optional("presentation_id", &CreateBody::presentation_id)
                                 .also("presentationId")
                                 .optional("show", &CreateBody::show)
                                 .rest(&CreateBody::rest)
                                 .object_only();
  return record.read(in);
}

base::Result<EditBody> json_read(Source& in, Tag<EditBody>) {
  static const auto record = table<EditBody>().required("file_path", &EditBody::file_path).object_only();
  return record.read(in);
}

base::Result<OpenBody> json_read(Source& in, Tag<OpenBody>) {
  // The array form holds the path or null, never nothing.
  static const auto record = table<OpenBody>()
                                 .optional("file_path", &OpenBody::file_path, Presence::optional)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<ApplyBody> json_read(Source& in, Tag<ApplyBody>) {
  static const auto record = table<ApplyBody>()
                                 .required("window_label", &ApplyBody::window_label)
                                 .optional("chart_data", &ApplyBody::chart_data, kTrailing)
                                 .optional("chart_patch", &ApplyBody::chart_patch, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<OpBody> json_read(Source& in, Tag<OpBody>) {
  static const auto record = table<OpBody>()
                                 .required("window_label", &OpBody::window_label)
                                 .required("op", &OpBody::op)
                                 .optional("args", &OpBody::args, kTrailing)
                                 .optional("defer_place", &OpBody::defer_place, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<WindowActionBody> json_read(Source& in, Tag<WindowActionBody>) {
  static const auto record = table<WindowActionBody>()
                                 .required("window_label", &WindowActionBody::window_label)
                                 .optional("file_path", &WindowActionBody::file_path, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<ExportSvgBody> json_read(Source& in, Tag<ExportSvgBody>) {
  static const auto record = table<ExportSvgBody>()
                                 .required("window_label", &ExportSvgBody::window_label)
                                 .optional("file_path", &ExportSvgBody::file_path, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<PlaceChartBody> json_read(Source& in, Tag<PlaceChartBody>) {
  static const auto record = table<PlaceChartBody>()
                                 .required("window_label", &PlaceChartBody::window_label)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<ExportDimensionsBody> json_read(Source& in, Tag<ExportDimensionsBody>) {
  static const auto record = table<ExportDimensionsBody>()
                                 .optional("width", &ExportDimensionsBody::width, kTrailing)
                                 .optional("height", &ExportDimensionsBody::height, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<ExportBody> json_read(Source& in, Tag<ExportBody>) {
  static const auto record = table<ExportBody>()
                                 .required("window_label", &ExportBody::window_label)
                                 .optional("file_path", &ExportBody::file_path, kTrailing)
                                 .optional("scale_factor", &ExportBody::scale_factor, kTrailing)
                                 .optional("background_color", &ExportBody::background_color, kTrailing)
                                 .optional("dimensions", &ExportBody::dimensions, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<ScreenshotBody> json_read(Source& in, Tag<ScreenshotBody>) {
  static const auto record = table<ScreenshotBody>()
                                 .optional("window_label", &ScreenshotBody::window_label, kTrailing)
                                 .optional("file_path", &ScreenshotBody::file_path, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<EvalBody> json_read(Source& in, Tag<EvalBody>) {
  static const auto record = table<EvalBody>()
                                 .required("window_label", &EvalBody::window_label)
                                 .required("script", &EvalBody::script)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::json::OrderedJson record_json(const CreateBody& r) {
  return detail::RecordJson()("chart_data", r.chart_data)("chartData", r.chartData)("surface", r.surface)(
             "semanticCreate", r.semanticCreate)("pptx_connection_id", r.pptx_connection_id)(
             "presentation_id", r.presentation_id)("show", r.show)("rest", r.rest)
      .take();
}

base::json::OrderedJson record_json(const EditBody& r) { return detail::RecordJson()("file_path", r.file_path).take(); }

base::json::OrderedJson record_json(const OpenBody& r) { return detail::RecordJson()("file_path", r.file_path).take(); }

base::json::OrderedJson record_json(const ApplyBody& r) {
  return detail::RecordJson()("window_label", r.window_label)("chart_data", r.chart_data)("chart_patch", r.chart_patch)
      .take();
}

base::json::OrderedJson record_json(const OpBody& r) {
  return detail::RecordJson()("window_label", r.window_label)("op", r.op)("args", r.args)("defer_place", r.defer_place)
      .take();
}

base::json::OrderedJson record_json(const WindowActionBody& r) {
  return detail::RecordJson()("window_label", r.window_label)("file_path", r.file_path).take();
}

base::json::OrderedJson record_json(const ExportSvgBody& r) {
  return detail::RecordJson()("window_label", r.window_label)("file_path", r.file_path).take();
}

base::json::OrderedJson record_json(const PlaceChartBody& r) {
  return detail::RecordJson()("window_label", r.window_label).take();
}

base::json::OrderedJson record_json(const ExportDimensionsBody& r) {
  return detail::RecordJson()("width", r.width)("height", r.height).take();
}

base::json::OrderedJson record_json(const ExportBody& r) {
  std::optional<base::json::OrderedJson> dimensions;
  if (r.dimensions) dimensions = record_json(*r.dimensions);
  return detail::RecordJson()("window_label", r.window_label)("file_path", r.file_path)("scale_factor", r.scale_factor)(
             "background_color", r.background_color)("dimensions", dimensions)
      .take();
}

base::json::OrderedJson record_json(const ScreenshotBody& r) {
  return detail::RecordJson()("window_label", r.window_label)("file_path", r.file_path).take();
}

base::json::OrderedJson record_json(const EvalBody& r) {
  return detail::RecordJson()("window_label", r.window_label)("script", r.script).take();
}

}  // namespace pelnor::api

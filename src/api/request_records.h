#pragma once
// Reading the JSON body of a record route of the local API into its request record, after the
// server has checked the content type and received the body under its size cap.
//
// The body is one JSON value, white space around it allowed, with arrays and objects nested
// at most 127 deep; values of keys that name no field are skipped at any depth
// (except in CreateBody, which keeps them, and EditBody). The record tables are in
// api/chart_window_records.h, api/file_records.h and api/document_records.h.
//
// A body that does not read is refused, and nothing of it reaches a handler:
//   400 "Failed to parse the request body as JSON: <message>"  malformed or empty text,
//       nesting past the limit, an array longer than its record or anything but white space
//       after the value ("trailing characters");
//   422 "Failed to deserialize the JSON body into the target type: <path>: <message>"  a
//       value that does not fit (invalid type or value, missing or duplicate field, an array
//       too short, a path or file name holding a NUL character in either form). <path>
//       names the value being read: keys joined by "." with "[i]" for array positions
//       ("dimensions.width", "slides[1]", "[0]"); for a failure of the body's own record
//       (missing, duplicate, too short, the body's kind) there is no path and no ": ".
// Messages end with " at line L column C" (base/json.h).
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "api/chart_window_records.h"
#include "api/file_records.h"
#include "api/document_records.h"
#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::api {

// A body's nesting limit, the body's own object or array counting as one.
inline constexpr int kRequestBodyMaxDepth = 127;

// The answer of a body that does not read.
struct RecordRefusal {
  int status = 0;
  std::string text;
  bool operator==(const RecordRefusal&) const = default;
};

// Every record a route reads from its body.
using RequestRecord =
    std::variant<CreateBody, EditBody, OpenBody, ApplyBody, OpBody, ExportBody, ExportSvgBody, PlaceChartBody,
                 WindowActionBody, ScreenshotBody, EvalBody, PresentationPreviewBody, EditorCallBody, FileTargetBody,
                 FileLoadBody, FileCommitBody, FileInspectBody, SlideThumbnailBody, GSlidesCreateBody,
                 GDocsInspectBody, GDocsCommitBody>;

namespace detail {
// Runs `read` over the body text of the record named `record` and turns its failure into the
// refusal.
std::expected<void, RecordRefusal> read_body(std::string_view body, std::string_view record,
                                             const std::function<base::Status(base::json::Source&)>& read);
}  // namespace detail

// The record T from a body.
template <class T>
std::expected<T, RecordRefusal> read_request_body(std::string_view body) {
  T out{};
  auto read = detail::read_body(body, T::kName, [&out](base::json::Source& in) -> base::Status {
    out = BASE_TRY(json_read(in, base::json::Tag<T>{}));
    return {};
  });
  if (!read) return std::unexpected(std::move(read).error());
  return out;
}

// The record named `record` ("OpBody", ...) from a body. A name that is no request record is
// the caller's fault: 500 "no request record named `<name>`".
std::expected<RequestRecord, RecordRefusal> read_request_record(std::string_view record, std::string_view body);

// Whether `record` names a request record.
bool is_request_record(std::string_view record);

// The struct name of the record held.
std::string_view request_record_name(const RequestRecord& record);

// The record's fields in declaration order, a field without a value as null (echoing handlers,
// test output).
base::json::OrderedJson request_record_json(const RequestRecord& record);

}  // namespace pelnor::api

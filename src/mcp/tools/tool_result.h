#pragma once
// MCP tool results: the JSON object every tool call ends in, with text parts and PNG picture
// parts, and the elapsed-time stamp the router adds to result texts.
//
// Other names of these helpers in older notes: json_parse_object_text and tool_stamp_duration
// are `result_text_add_duration`.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace pelnor::mcp::tools {

// What a tool body gives back: the text for the assistant, whether it is an error, and the
// picture files the body itself produced or took from structured reply members. Only these
// files may be attached to the result; a path that merely appears in the text never is.
struct ChartToolOutcome {
  std::string text;
  bool is_error = false;
  std::vector<std::string> pictures;
};

inline ChartToolOutcome tool_failure(std::string text) { return ChartToolOutcome{std::move(text), true, {}}; }
inline ChartToolOutcome tool_success(std::string text) { return ChartToolOutcome{std::move(text), false, {}}; }

// Limits of the pictures attached to one result: each file read, their number, and the bytes of
// PNG they come to all told (a picture that would pass the total is left out, and said so).
inline constexpr std::uint64_t kMaxResultPictureBytes = 20ull << 20;
inline constexpr std::size_t kMaxResultPictures = 16;
inline constexpr std::uint64_t kMaxResultPicturesTotalBytes = 4ull << 20;

// {"content": [{"text": text, "type": "text"}], "isError": is_error}
base::json::Json mcp_text_result(std::string text, bool is_error);

// {"content": [{"data", "mimeType": "image/png", "type": "image"}, {"text": caption, ...}],
//  "isError": false}; `data` is already base64.
base::json::Json mcp_image_result(std::string data, std::string caption);

// The whole text as the first part, then for each line that names a picture ("thumbnail_png: X"
// or "image_png: X" once trimmed) a caption "thumbnail X:" and the picture, in line order. A
// named file is attached only when its trimmed name is one of `pictures`, it starts with the
// PNG signature and it is at most kMaxResultPictureBytes; at most kMaxResultPictures are
// attached, and no more than kMaxResultPicturesTotalBytes of them. With a `max_edge`, a picture
// whose longer side exceeds it is attached reduced to it (the file stays as it is). Every other
// line is passed over silently. When a picture was reduced or left out for the total, a last
// text part says so and where the full-size files are. "isError" is false. A text that is a JSON
// object names no picture by its lines: its pictures are `pictures`, in order. With
// `answer_bytes` as well (and a `max_edge`), pictures that would make the written answer longer
// than that are attached alike at a shorter edge (not below kInlinePictureEdgeMin) that fits, each
// written once where the files' sizes foretell it, and the note says so; where no edge brings
// the answer under (its listing alone is past it), they keep `max_edge` and the note says that.
base::json::Json mcp_result_with_thumbnails(std::string_view text, std::span<const std::string> pictures,
                                            std::uint32_t max_edge = 0, std::uint64_t answer_bytes = 0);

// The size a call's answer keeps under when the call does not set the size of its pictures.
inline constexpr std::uint64_t kDefaultAnswerBytes = 1'000'000;

// The longer edge of the pictures a call attaches: its "max_edge" (the schema bounds it, and it
// is held to kInlinePictureEdgeMin..kInlinePictureEdgeMax here too), else kInlinePictureEdge.
std::uint32_t tool_picture_edge(const base::json::Json& arguments);

// The outcome as a result: with its pictures when it has any, else as one text part.
base::json::Json mcp_outcome_result(const ChartToolOutcome& outcome);

// A text that is a JSON object (white space around it allowed) gets the member "duration_ms"
// and is written out compact; any other text gets "\nduration_ms: <ms>" appended; a text that
// starts with "{" but is no JSON object comes back unchanged.
std::string result_text_add_duration(std::string_view text, std::uint64_t elapsed_ms);

}  // namespace pelnor::mcp::tools

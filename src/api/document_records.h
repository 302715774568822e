#pragma once
// The request records of the local API's inspection and Google routes: inspecting a file or
// deck, one slide's thumbnail, creating decks, documents and files, and reading and editing
// Google Docs documents. Read from a request body by read_request_body
// (api/request_records.h); the kinds are those of api/file_records.h, plus the list of slide
// numbers: std::vector<uint64_t>, every element a whole number 0 to 18446744073709551615 written
// without fraction or exponent ("u64"), repeats and order kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::api {

// /mcp/file/inspect. Nothing named is the handler's refusal.
struct FileInspectBody {
  static constexpr std::string_view kName = "FileInspectBody";
  std::optional<std::string> file_path;
  std::optional<std::string> preview_ref;
  std::vector<uint64_t> slides;  // empty: every slide
  std::optional<std::string> presentation_url;
  bool thumbnails = false;
  std::optional<std::string> image_shape;
};

// /mcp/gslides/thumbnail.
struct SlideThumbnailBody {
  static constexpr std::string_view kName = "SlideThumbnailBody";
  std::string presentation_url;  // a link, a "gslides:" reference or a bare id
  std::string slide_id;
};

// /mcp/gslides/create.
struct GSlidesCreateBody {
  static constexpr std::string_view kName = "GSlidesCreateBody";
  std::optional<std::string> title;
  std::optional<std::string> template_name;  // key "template"
  std::optional<std::string> file_path;
  bool overwrite = false;
  bool document = false;
  std::optional<std::string> folder;
};

// /mcp/gdocs/inspect.
struct GDocsInspectBody {
  static constexpr std::string_view kName = "GDocsInspectBody";
  std::optional<std::string> document_url;
  std::optional<std::string> preview_ref;
};

// /mcp/gdocs/commit.
struct GDocsCommitBody {
  static constexpr std::string_view kName = "GDocsCommitBody";
  std::optional<std::string> document_url;
  std::optional<std::string> preview_ref;
  std::vector<base::json::Json> edits;
  bool dry_run = false;
};

base::Result<FileInspectBody> json_read(base::json::Source& in, base::json::Tag<FileInspectBody>);
base::Result<SlideThumbnailBody> json_read(base::json::Source& in, base::json::Tag<SlideThumbnailBody>);
base::Result<GSlidesCreateBody> json_read(base::json::Source& in, base::json::Tag<GSlidesCreateBody>);
base::Result<GDocsInspectBody> json_read(base::json::Source& in, base::json::Tag<GDocsInspectBody>);
base::Result<GDocsCommitBody> json_read(base::json::Source& in, base::json::Tag<GDocsCommitBody>);

base::json::OrderedJson record_json(const FileInspectBody& r);
base::json::OrderedJson record_json(const SlideThumbnailBody& r);
base::json::OrderedJson record_json(const GSlidesCreateBody& r);
base::json::OrderedJson record_json(const GDocsInspectBody& r);
base::json::OrderedJson record_json(const GDocsCommitBody& r);

}  // namespace pelnor::api

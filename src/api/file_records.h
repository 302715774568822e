#pragma once
// The request records of the local API's file and presentation routes: preview, the editor
// window, a file's charts, loading and committing chart edits. Read from a request body by
// read_request_body (api/request_records.h); the kinds are those of api/chart_window_records.h,
// plus lists: std::vector<std::string> (every element a string) and std::vector<Json> (any
// elements); a list is never null ("a sequence").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::api {

// /mcp/presentation_preview. Nothing named is the handler's refusal. Its array form must
// reach `slide` (four elements).
struct PresentationPreviewBody {
  static constexpr std::string_view kName = "PresentationPreviewBody";
  std::optional<std::string> file_path;
  std::optional<std::string> presentation_url;
  std::optional<std::string> document_url;
  std::optional<uint32_t> slide;  // counted from 1
};

// /mcp/file/editor. The action is checked by the handler.
struct EditorCallBody {
  static constexpr std::string_view kName = "EditorCallBody";
  std::string action;
  std::string file_path;
  std::optional<std::string> tool;
  base::json::Json args;
  std::optional<std::string> template_name;  // key "template"
};

// /mcp/file/charts.
struct FileTargetBody {
  static constexpr std::string_view kName = "FileTargetBody";
  std::optional<std::string> file_path;
  std::optional<std::string> preview_ref;
  std::optional<std::string> presentation_url;
};

// /mcp/file/load. A null chart_data is read (and present); the handler refuses it.
struct FileLoadBody {
  static constexpr std::string_view kName = "FileLoadBody";
  std::string chart_ref;
  base::json::Json chart_data;
};

// /mcp/file/commit.
struct FileCommitBody {
  static constexpr std::string_view kName = "FileCommitBody";
  std::optional<std::string> file_path;
  std::optional<std::string> preview_ref;
  std::vector<std::string> chart_refs;
  std::vector<base::json::Json> slide_edits;
  bool dry_run = false;
  std::optional<std::string> presentation_url;
  // false: the written file is not shown in the Hub's editor afterwards.
  std::optional<bool> show;
};

base::Result<PresentationPreviewBody> json_read(base::json::Source& in, base::json::Tag<PresentationPreviewBody>);
base::Result<EditorCallBody> json_read(base::json::Source& in, base::json::Tag<EditorCallBody>);
base::Result<FileTargetBody> json_read(base::json::Source& in, base::json::Tag<FileTargetBody>);
base::Result<FileLoadBody> json_read(base::json::Source& in, base::json::Tag<FileLoadBody>);
base::Result<FileCommitBody> json_read(base::json::Source& in, base::json::Tag<FileCommitBody>);

base::json::OrderedJson record_json(const PresentationPreviewBody& r);
base::json::OrderedJson record_json(const EditorCallBody& r);
base::json::OrderedJson record_json(const FileTargetBody& r);
base::json::OrderedJson record_json(const FileLoadBody& r);
base::json::OrderedJson record_json(const FileCommitBody& r);

}  // namespace pelnor::api

#pragma once
// Pictures of Google Slides and Docs templates in the thumbnail folder: "templates/<kind>/<file
// id>.png" with a revision mark "<file id>.rev" beside it (the Google revision the picture was
// made from, written only after its picture). A refresh asks Google for the revision first and
// fetches the picture only when it changed or the picture is gone; background refreshes run at
// most once per file at a time and tell the pages when a picture was written. Blocking: run on a
// worker.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "google/google_access.h"

namespace pelnor::templates {

// "slides" or "docs".
enum class TemplateThumbKind { slides, docs };
std::string_view template_thumb_kind_name(TemplateThumbKind kind);

// (picture, revision mark); makes the kind's folder. "Could not store thumbnails: <why>".
base::Result<std::pair<std::filesystem::path, std::filesystem::path>> template_thumb_path(TemplateThumbKind kind,
                                                                                          std::string_view file_id);
// The cached picture; nothing when missing, empty or unreadable.
std::optional<std::string> template_thumb_read_cached(TemplateThumbKind kind, std::string_view file_id);
// Deletes the picture and its mark; errors are ignored.
void template_thumb_remove(TemplateThumbKind kind, std::string_view file_id);

// Fetches now (the first slide at the medium size; Drive's picture of a document) and stores it.
google::GoogleResult<std::string> slide_template_thumb_fetch(const google::GoogleCall& call,
                                                             std::string_view presentation_id);
google::GoogleResult<std::string> doc_template_thumb_fetch(const google::GoogleCall& call,
                                                           std::string_view document_id);

// Whether a new picture was written; the Google error's text or the folder's error otherwise.
base::Result<bool> slide_template_thumb_refresh(const google::GoogleCall& call, std::string_view presentation_id);
base::Result<bool> doc_template_thumb_refresh(const google::GoogleCall& call, std::string_view document_id);

// Adds the job key ("slides:<id>", "docs:<id>" with the raw id); false when it is running.
bool thumb_job_start(const std::string& key);
void thumb_job_done(const std::string& key);

// One muted refresh unless one of the file runs already; "template-thumb-updated" {"id",
// "kind"} to every window after the key is removed, only when a picture was written. Errors
// are dropped.
void thumb_task_slides(const platform::AppHandle& app, const std::string& template_id,
                       const std::string& presentation_id);
void thumb_task_docs(const platform::AppHandle& app, const std::string& template_id, const std::string& document_id);

}  // namespace pelnor::templates

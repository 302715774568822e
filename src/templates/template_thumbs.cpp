/*
 * Keeps a cached picture and a revision mark per Google template file, and decides from the mark
 * whether the picture has to be fetched again. The fetch functions always go to Google and return
 * the picture, while the refresh functions compare revisions first and report only whether
 * something was written. Both end in the same store step, which writes the picture before the
 * mark. Background tasks wrap a refresh in a process-wide set of running keys, so one file is not
 * refreshed twice at once, and then notify the pages.
 */
#include "templates/template_thumbs.h"

#include <mutex>
#include <set>
#include <system_error>

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "google/google_pictures.h"
#include "google/google_requests.h"
#include "templates/thumb_cache.h"

namespace pelnor::templates {

namespace fs = std::filesystem;
using base::json::Json;
using google::GoogleError;

namespace {

struct RunningJobs {
  std::mutex mutex;
  std::set<std::string> keys;
};
// The static is built on first use, and all threads share this one set; take its mutex before
// touching the keys.
RunningJobs& running_jobs() {
  static RunningJobs jobs;
  return jobs;
}

// The view borrows the vector's memory, so the vector must outlive it.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The picture, then (only once the picture is there) its revision mark, each replaced whole. Whether
// the picture was written.
bool store(TemplateThumbKind kind, std::string_view file_id, std::string_view picture,
           std::optional<std::string_view> revision) {
  auto paths = template_thumb_path(kind, file_id);
  if (!paths) return false;
  // A failed picture write returns before the mark is touched, so an old picture keeps its own
  // mark.
  if (!base::write_file_atomic(paths->first, picture)) return false;
  // A failed mark write is ignored: the older mark stays beside the new picture, differs from
  // Google's revision, and the next refresh simply fetches again.
  if (revision) (void)base::write_file_atomic(paths->second, *revision);
  return true;
}

google::GoogleResult<std::vector<std::uint8_t>> first_slide_picture(const google::GoogleCall& call,
                                                                    std::string_view presentation_id,
                                                                    std::string_view slide_id) {
  const Json answer = BASE_TRY(google::gslides_page_thumbnail(call, presentation_id, slide_id, false));
  const Json* url = answer.is_object() && answer.contains("contentUrl") ? &answer["contentUrl"] : nullptr;
  if (url == nullptr || !url->is_string())
    return std::unexpected(GoogleError::api(502, "Google sent a thumbnail without a URL."));
  // The first answer carries only an address, so the picture itself takes a second request.
  return google::google_fetch_image_bytes(call, presentation_id, url->get<std::string>());
}

std::string document_revision(const Json& meta) {
  // Metadata without a text revision gives an empty string, which current() never accepts, so such
  // a document is fetched at every refresh.
  if (!meta.is_object()) return {};
  auto it = meta.find("revisionId");
  return it != meta.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Whether the stored picture was made from `revision` (never for an empty revision).
base::Result<bool> current(TemplateThumbKind kind, std::string_view file_id, const std::string& revision) {
  // The path comes first so that a folder error is reported even when the revision is empty.
  const auto paths = BASE_TRY(template_thumb_path(kind, file_id));
  if (revision.empty()) return false;
  // A missing or unreadable mark becomes empty text, which cannot equal the non-empty revision
  // checked here.
  auto mark = base::read_file_if_exists(paths.second, 4096);
  const std::string text = mark && *mark ? std::string(base::trim(**mark)) : std::string();
  std::error_code ec;
  // A matching mark is not enough, since the picture may have been deleted; an error while looking
  // counts as missing.
  return text == revision && fs::exists(paths.first, ec);
}

void run_task(const platform::AppHandle& app, TemplateThumbKind kind, const std::string& template_id,
              const std::string& file_id) {
  // The kind prefix keeps a presentation and a document apart, and the key uses the file id, so
  // two templates of one file share a job.
  const std::string key = std::string(template_thumb_kind_name(kind)) + ":" + file_id;
  if (!thumb_job_start(key)) return;
  const google::GoogleCall call{app, google::GoogleCallMode::muted};
  const auto updated = kind == TemplateThumbKind::slides ? slide_template_thumb_refresh(call, file_id)
                                                         : doc_template_thumb_refresh(call, file_id);
  // The key is released before the event goes out, so a refresh started in answer to the event is
  // not turned away.
  thumb_job_done(key);
  // The first test drops errors, the second drops refreshes that wrote nothing.
  if (updated && *updated) {
    (void)app.emit("template-thumb-updated",
                   Json{{"id", template_id}, {"kind", std::string(template_thumb_kind_name(kind))}});
  }
}

}  // namespace

std::string_view template_thumb_kind_name(TemplateThumbKind kind) {
  return kind == TemplateThumbKind::slides ? "slides" : "docs";
}

base::Result<std::pair<fs::path, fs::path>> template_thumb_path(TemplateThumbKind kind, std::string_view file_id) {
  const fs::path folder = BASE_TRY(thumb_cache_dir()) / "templates" / std::string(template_thumb_kind_name(kind));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::fail("Could not store thumbnails: " + base::errno_text(ec.value()));
  // Both names come from the same converted id, which keeps picture and mark paired.
  const std::string name = thumb_name_part(file_id);
  return std::pair{folder / (name + ".png"), folder / (name + ".rev")};
}

std::optional<std::string> template_thumb_read_cached(TemplateThumbKind kind, std::string_view file_id) {
  auto paths = template_thumb_path(kind, file_id);
  if (!paths) return std::nullopt;
  // An empty file is treated like a missing one, so callers never receive a picture of zero bytes.
  auto bytes = base::read_file_bounded(paths->first, kCachedPictureLimit);
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::move(*bytes);
}

void template_thumb_remove(TemplateThumbKind kind, std::string_view file_id) {
  auto paths = template_thumb_path(kind, file_id);
  if (!paths) return;
  std::error_code ignored;
  // The two removals are independent. If only one succeeds, current() still answers false, because
  // it needs both files.
  fs::remove(paths->first, ignored);
  fs::remove(paths->second, ignored);
}

// The outcome of storing is ignored, so the caller gets the picture even when the cache cannot be
// written.
google::GoogleResult<std::string> slide_template_thumb_fetch(const google::GoogleCall& call,
                                                             std::string_view presentation_id) {
  // The revision is read before the picture. If the presentation changes in between, the newer
  // picture gets the older mark, and the next refresh fetches once more instead of keeping a stale
  // picture.
  const auto [revision, slide] = BASE_TRY(google::gslides_get_revision_and_slides(call, presentation_id));
  const auto bytes = BASE_TRY(first_slide_picture(call, presentation_id, slide));
  (void)store(TemplateThumbKind::slides, presentation_id, as_text(bytes), revision);
  return std::string(as_text(bytes));
}

google::GoogleResult<std::string> doc_template_thumb_fetch(const google::GoogleCall& call,
                                                           std::string_view document_id) {
  const Json meta = BASE_TRY(google::gdocs_get_document_meta(call, document_id));
  const auto bytes = BASE_TRY(google::gdocs_thumbnail_link(call, document_id));
  (void)store(TemplateThumbKind::docs, document_id, as_text(bytes), document_revision(meta));
  return std::string(as_text(bytes));
}

// False means either that the cached picture is current or that the new one could not be written;
// only Google and folder failures are errors.
base::Result<bool> slide_template_thumb_refresh(const google::GoogleCall& call, std::string_view presentation_id) {
  auto head = google::gslides_get_revision_and_slides(call, presentation_id);
  if (!head) return base::fail(google::google_error_message(head.error()));
  // When the revision matches, the refresh ends after this single query and no picture is
  // requested.
  if (BASE_TRY(current(TemplateThumbKind::slides, presentation_id, head->first))) return false;
  auto bytes = first_slide_picture(call, presentation_id, head->second);
  if (!bytes) return base::fail(google::google_error_message(bytes.error()));
  return store(TemplateThumbKind::slides, presentation_id, as_text(*bytes), head->first);
}

base::Result<bool> doc_template_thumb_refresh(const google::GoogleCall& call, std::string_view document_id) {
  auto meta = google::gdocs_get_document_meta(call, document_id);
  if (!meta) return base::fail(google::google_error_message(meta.error()));
  // Taken before the picture request, so a change in between leaves an older mark and not one that
  // is too new.
  const std::string revision = document_revision(*meta);
  if (BASE_TRY(current(TemplateThumbKind::docs, document_id, revision))) return false;
  auto bytes = google::gdocs_thumbnail_link(call, document_id);
  if (!bytes) return base::fail(google::google_error_message(bytes.error()));
  return store(TemplateThumbKind::docs, document_id, as_text(*bytes), revision);
}

// The insert is test and claim in one step under the lock: for two threads with the same key, one
// gets true and the other false.
bool thumb_job_start(const std::string& key) {
  std::lock_guard lock(running_jobs().mutex);
  return running_jobs().keys.insert(key).second;
}

// Must follow each successful start, also after a failed refresh, or the file would get no further
// background refresh in this process. Erasing an absent key does nothing.
void thumb_job_done(const std::string& key) {
  std::lock_guard lock(running_jobs().mutex);
  running_jobs().keys.erase(key);
}

void thumb_task_slides(const platform::AppHandle& app, const std::string& template_id,
                       const std::string& presentation_id) {
  run_task(app, TemplateThumbKind::slides, template_id, presentation_id);
}

void thumb_task_docs(const platform::AppHandle& app, const std::string& template_id, const std::string& document_id) {
  run_task(app, TemplateThumbKind::docs, template_id, document_id);
}

}  // namespace pelnor::templates

/*
 * Keeps one process-wide set of service functions behind a mutex and a shared pointer to const.
 * The set begins as stand-alone defaults that refuse or report nothing open; installing lays the
 * caller's non-empty functions over a fresh copy of those defaults and swaps the pointer. A route
 * takes the pointer once and goes on using that set, even if another is installed while it is
 * suspended. The two helpers at the end work from the set their caller passes in and never fetch
 * one themselves.
 */
#include "api/handlers/file_services.h"

#include <filesystem>
#include <mutex>
#include <utility>

#include "base/text.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

std::string not_built(std::string_view service) { return std::string(service) + " is not built yet"; }

// The name is taken by value because a coroutine copies its parameters into its frame; a view or
// reference could dangle by the time the body runs.
template <class T>
base::Task<ApiResult<T>> refuse(std::string service) {
  co_return api_failure(501, not_built(service));
}

// The surface name only shapes the refusal text: "gslides" makes locate fail with 501 and
// "gslides_chart_locate is not built yet".
ChartSessionServices unbuilt_sessions(std::string_view surface) {
  ChartSessionServices s;
  s.sessions = [] { return SessionFlags{}; };
  // The return type is spelled out because a deduced one would drop the reference and ask for a
  // copy of the lock. Being static, the lock outlives any set of services, and both surfaces'
  // defaults share this one.
  s.open_lock = []() -> connectors::AsyncLock& {
    static connectors::AsyncLock lock;
    return lock;
  };
  s.session_close = [](const platform::AppHandle&, const std::string&) { return false; };
  // The name is captured as an owned string, since the function outlives the view it was built
  // from.
  s.locate = [name = std::string(surface) + "_chart_locate"](platform::AppHandle, std::string) {
    return refuse<ChartSessionOpener>(name);
  };
  return s;
}

// Every member set; the ones a caller leaves empty keep these.
FileServices unbuilt() {
  // Routes call these members without testing them, and an empty std::function throws when called.
  // A member added to FileServices therefore needs a default here and a line in file_services_set.
  FileServices s;
  s.pptx = unbuilt_sessions("pptx_file");
  s.gslides = unbuilt_sessions("gslides");
  // This returns plain JSON with no way to carry a failure, so the default is an empty report in
  // the usual shape; the sessions route still answers when nothing is installed.
  s.pptx_active_presentation = [] { return Json{{"active_presentation", nullptr}, {"sessions", Json::array()}}; };
  s.gslides_sessions_report = [](const platform::AppHandle&) {
    return Json{{"open_in_chrome", Json::array()}, {"sessions", Json::array()}};
  };
  s.deck_pictures = [](platform::AppHandle, std::string) { return refuse<DeckPictures>("gslides_fetch_deck"); };
  s.pptx_resolve_target = [](const std::optional<std::string>&,
                             const std::optional<std::string>&) -> ApiResult<PptxTarget> {
    return api_failure(501, not_built("pptx_file_resolve_target"));
  };
  s.pptx_read = [](std::filesystem::path, std::stop_token) {
    return refuse<pptx_file::PptxPackage>("pptx_file_blocking");
  };
  s.pptx_slide_thumbnails = [](std::filesystem::path, std::string, std::vector<std::uint32_t>, std::stop_token) {
    return refuse<std::vector<base::Result<std::string>>>("pptx_slide_thumbnails");
  };
  s.pptx_office_lock_exists = [](const std::filesystem::path&) { return false; };
  s.gslides_commit = [](platform::AppHandle, FileCommitBody) { return refuse<Json>("gslides_commit"); };
  s.pptx_commit = [](platform::AppHandle, FileCommitBody, std::stop_token) { return refuse<Json>("pptx_file_commit"); };
  // base::Result carries the failure text without a status, so refuse, which builds a 501, does
  // not fit here or in editor_call.
  s.editor_open_file = [](platform::AppHandle, std::string) -> base::Task<base::Result<bool>> {
    co_return base::fail(not_built("mcp_editor_open_file"));
  };
  s.editor_page_present = [](const platform::AppHandle&) { return false; };
  s.editor_call = [](platform::AppHandle, EditorCallBody) -> base::Task<base::Result<Json>> {
    co_return base::fail(not_built("mcp_editor_call"));
  };
  s.deck_read = [](platform::AppHandle, std::string) { return refuse<google::GslidesDeck>("gslides_fetch_deck"); };
  s.deck_outline = [](platform::AppHandle, std::string, std::vector<std::size_t>) {
    return refuse<DeckOutline>("gslides_deck_inspection");
  };
  s.slide_thumbnail = [](platform::AppHandle, google::GslidesDeck, std::string) {
    return refuse<std::string>("gslides_thumbnail_png");
  };
  s.image_bytes = [](platform::AppHandle, std::string, std::string) {
    return refuse<std::string>("google_fetch_image_bytes");
  };
  s.register_deck = [](platform::AppHandle, std::string, std::optional<std::uint32_t>) {
    return refuse<Json>("gslides_register_deck");
  };
  s.document_meta = [](platform::AppHandle, std::string) { return refuse<Json>("gdocs_get_document"); };
  s.create_presentation = [](platform::AppHandle, std::string) { return refuse<Json>("gslides_create_presentation"); };
  s.create_document = [](platform::AppHandle, std::string) { return refuse<Json>("gdocs_create_document"); };
  s.copy_slides_template = [](platform::AppHandle, std::string, std::optional<std::string>,
                              std::optional<std::string>) { return refuse<Json>("gslides_copy_template"); };
  s.copy_docs_template = [](platform::AppHandle, std::string, std::optional<std::string>,
                            std::optional<std::string>) { return refuse<Json>("gdocs_copy_template"); };
  s.template_names_docs_only = [](const platform::AppHandle&, const std::string&, const std::optional<std::string>&) {
    return false;
  };
  s.pptx_from_template = [](const platform::AppHandle&, std::optional<std::string>, const std::string&,
                            bool) -> base::Result<Json> { return base::fail(not_built("pptx_template_resolve")); };
  return s;
}

// Both parameters must deduce the same F, so an lvalue source does not compile and each call has
// to say std::move. An empty source leaves the default in place.
template <class F>
void keep_or_take(F& into, F&& from) {
  if (from) into = std::move(from);
}

// Goes member by member so that a surface with only locate set still has a usable open_lock and
// session_close.
void merge(ChartSessionServices& into, ChartSessionServices&& from) {
  keep_or_take(into.sessions, std::move(from.sessions));
  keep_or_take(into.open_lock, std::move(from.open_lock));
  keep_or_take(into.session_close, std::move(from.session_close));
  keep_or_take(into.locate, std::move(from.locate));
}

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds it ready.
std::mutex& services_mutex() {
  static std::mutex m;
  return m;
}
// Hands out a reference to the shared slot itself, so callers must hold services_mutex while they
// read or assign it. The slot starts with the defaults and is never null.
std::shared_ptr<const FileServices>& installed() {
  static std::shared_ptr<const FileServices> services = std::make_shared<const FileServices>(unbuilt());
  return services;
}

}  // namespace

// The returned pointer is copied before the guard releases the mutex.
std::shared_ptr<const FileServices> file_services() {
  std::lock_guard lock(services_mutex());
  return installed();
}

// Merging starts from the defaults, not from the set now installed, so calls do not add up:
// installing only pptx_read and then only deck_read leaves pptx_read refusing with 501.
void file_services_set(FileServices services) {
  FileServices merged = unbuilt();
  merge(merged.pptx, std::move(services.pptx));
  merge(merged.gslides, std::move(services.gslides));
  keep_or_take(merged.pptx_active_presentation, std::move(services.pptx_active_presentation));
  keep_or_take(merged.gslides_sessions_report, std::move(services.gslides_sessions_report));
  keep_or_take(merged.deck_pictures, std::move(services.deck_pictures));
  keep_or_take(merged.pptx_resolve_target, std::move(services.pptx_resolve_target));
  keep_or_take(merged.pptx_read, std::move(services.pptx_read));
  keep_or_take(merged.pptx_slide_thumbnails, std::move(services.pptx_slide_thumbnails));
  keep_or_take(merged.pptx_office_lock_exists, std::move(services.pptx_office_lock_exists));
  keep_or_take(merged.gslides_commit, std::move(services.gslides_commit));
  keep_or_take(merged.pptx_commit, std::move(services.pptx_commit));
  keep_or_take(merged.editor_open_file, std::move(services.editor_open_file));
  keep_or_take(merged.editor_page_present, std::move(services.editor_page_present));
  keep_or_take(merged.editor_call, std::move(services.editor_call));
  keep_or_take(merged.deck_read, std::move(services.deck_read));
  keep_or_take(merged.deck_outline, std::move(services.deck_outline));
  keep_or_take(merged.slide_thumbnail, std::move(services.slide_thumbnail));
  keep_or_take(merged.image_bytes, std::move(services.image_bytes));
  keep_or_take(merged.register_deck, std::move(services.register_deck));
  keep_or_take(merged.document_meta, std::move(services.document_meta));
  keep_or_take(merged.create_presentation, std::move(services.create_presentation));
  keep_or_take(merged.create_document, std::move(services.create_document));
  keep_or_take(merged.copy_slides_template, std::move(services.copy_slides_template));
  keep_or_take(merged.copy_docs_template, std::move(services.copy_docs_template));
  keep_or_take(merged.template_names_docs_only, std::move(services.template_names_docs_only));
  keep_or_take(merged.pptx_from_template, std::move(services.pptx_from_template));
  // The merge above touches only local data, so the lock is needed just for the swap. Requests
  // still holding the old set keep it alive.
  std::lock_guard lock(services_mutex());
  installed() = std::make_shared<const FileServices>(std::move(merged));
}

// The parameters are values so that the set and both names stay alive in the coroutine frame while
// the read is suspended.
base::Task<ApiResult<PptxDeck>> pptx_deck_read(std::shared_ptr<const FileServices> services,
                                               std::optional<std::string> file_path,
                                               std::optional<std::string> preview_ref,
                                               std::stop_token stop) {
  // Resolving comes first and runs synchronously; if it fails, no read is started.
  auto target = services->pptx_resolve_target(file_path, preview_ref);
  if (!target) co_return std::unexpected(std::move(target).error());
  auto reading = services->pptx_read(target->path, std::move(stop));
  auto package = co_await std::move(reading);
  if (!package) co_return std::unexpected(std::move(package).error());
  co_return PptxDeck{std::move(*target), std::move(*package)};
}

// With path "/decks/q3.pptx" and file_id "ab12", the reply gains file_name "q3.pptx" and
// preview_ref "pptx-file:ab12".
void add_deck_file_keys(Json& reply, const PptxTarget& target, const FileServices& services) {
  reply["file_path"] = target.path;
  reply["file_name"] = base::utf8_lossy(std::filesystem::path(target.path).filename().string());
  reply["preview_ref"] = "pptx-file:" + target.file_id;
  // Asked afresh on each call, so it tells the state when the reply is built, not when the deck
  // was read.
  reply["open_in_powerpoint"] = services.pptx_office_lock_exists(target.path);
}

}  // namespace pelnor::api::handlers

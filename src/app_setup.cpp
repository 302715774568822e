/*
 * Joins the Hub's layers and starts its background work. `layer_hooks_install` runs first, from
 * `hub_build`: it fills process-wide hook tables and the services table through which the route
 * handlers reach Google slides, deck files, templates and sharing as function values. `app_setup`
 * runs later as the shell's set-up hook: it binds the remaining Google calls, serves the local
 * API, and then spawns the sweeps and syncs on the Hub's runtime. The services are mostly
 * coroutines, with blocking Google work moved to the blocking pool and its failures turned into a
 * status and a text. Opening a chart session takes two steps: a locate function checks the
 * reference and returns an opener, which is later given the chart data.
 */
#include "app_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/account_hooks.h"
#include "api/handlers/chart_handlers.h"
#include "api/handlers/file_services.h"
#include "api/handlers/surfaces.h"
#include "api/mcp_http.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "app/status_notify.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "commands/table.h"
#include "platform/shell/invoke.h"
#include "base/text.h"
#include "desktop/hub_status.h"
#include "desktop/tray.h"
#include "desktop/window_raise.h"
#include "google/google_call.h"
#include "google/google_calls.h"
#include "google/google_pictures.h"
#include "google/google_requests.h"
#include "google/google_tokens.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/chart_discovery.h"
#include "google/targets/chart_sessions.h"
#include "google/targets/chart_surface.h"
#include "google/targets/outline.h"
#include "google/targets/previews.h"
#include "google/targets/thumbnails.h"
#include "google/targets/commit_route.h"
#include "google/targets/create.h"
#include "google/targets/docs_routes.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/target/chart_render.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_commit.h"
#include "pptx_file/target/file_ids.h"
#include "pptx_file/target/mcp_editor.h"
#include "pptx_file/target/slide_thumbnails.h"
#include "projects/document_path.h"
#include "projects/presentations_state.h"
#include "projects/project_files.h"
#include "sharing/sharing_cache.h"
#include "sharing/sharing_sync.h"
#include "slides/document_preview.h"
#include "templates/chart_defaults.h"
#include "templates/chart_defaults_lookup.h"
#include "templates/gdocs_from_template.h"
#include "templates/pptx_template_resolve.h"
#include "templates/template_lookup.h"
#include "templates/google_template_hooks.h"
#include "templates/template_hooks.h"
#include "templates/template_store.h"
#include "templates/template_sharing_hooks.h"
#include "windows/app_state.h"
#ifdef PELNOR_DEV_TOOLS
#include "dev/dev_invoke.h"
#include "dev/dev_routes.h"
#include "dev/dev_switch.h"
#include "dev/dev_tool_schemas.h"
#include "mcp/tools/dev_tool_forward.h"
#endif

namespace pelnor {

using namespace std::chrono_literals;

namespace {

using base::json::Json;

// A blocking Google operation on the blocking pool, its failure as a status and text.
template <class Op>
auto google_job(Op op) -> base::Task<api::ApiResult<typename std::invoke_result_t<Op>::value_type>> {
  // `op` runs on another thread, after the lambda that made it may have returned, so the callers
  // below capture by value. Its result must be an expected whose error is a pair.
  auto running = app::hub_runtime().async().run_blocking(std::move(op));
  auto done = co_await std::move(running);
  // The pair's first part is the status and its second the text: an error of 404 and "no such
  // deck" becomes `api_failure(404, "no such deck")`.
  if (!done) co_return api::api_failure(done.error().first, std::move(done.error().second));
  co_return std::move(*done);
}

using GoogleText = std::expected<std::string, google::GoogleFailure>;

// A Google error kind as the status and text the local API answers.
template <class T>
std::expected<T, google::GoogleFailure> google_failure_of(google::GoogleResult<T> result) {
  // Operations that give a `GoogleResult` carry a typed error, while `google_job` reads `.first`
  // and `.second`; this turns the one into the other. Operations that already fail with the pair
  // go to `google_job` without it.
  if (!result) return std::unexpected(google::google_error_response(std::move(result).error()));
  return std::move(*result);
}

// The deck fetched fresh on the blocking pool.
base::Task<api::ApiResult<google::GslidesDeck>> deck_read(platform::AppHandle app, std::string id) {
  return google_job([app, id] { return google::gslides_fetch_deck(google::GoogleCall{app}, id); });
}

// The deck fetched fresh, and what each of its pictures holds.
struct DeckCharts {
  google::GslidesDeck deck;
  // A picture may have no entry here; `deck_pictures` then summarises it with an empty chart.
  std::map<std::string, google::targets::ImageChartResult> charts;  // by image object id
};
// Two awaited steps: the fetch, then the search of the pictures. A failed fetch ends it with that
// status and text; the search has no failure of its own to pass on, as its result is the map
// itself.
base::Task<api::ApiResult<DeckCharts>> deck_charts(platform::AppHandle app, std::string id) {
  auto reading = deck_read(app, id);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(std::move(deck).error());
  auto finding = google::targets::gslides_find_charts(google::GoogleCall{app}, *deck);
  auto charts = co_await std::move(finding);
  // The deck is moved out after the search has finished, since the search was started on the deck
  // held in this frame.
  co_return DeckCharts{std::move(*deck), std::move(charts)};
}

base::Task<api::ApiResult<api::handlers::DeckOutline>> deck_outline(platform::AppHandle app, std::string id,
                                                                    std::vector<std::size_t> slides) {
  auto reading = deck_charts(app, std::move(id));
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(std::move(read).error());
  // The outline is made before the deck is moved into the answer; in the other order it would be
  // made from a deck already moved from.
  Json outline = google::targets::gslides_deck_outline(read->deck, slides, read->charts);
  co_return api::handlers::DeckOutline{std::move(read->deck), std::move(outline)};
}

// The Google services of the deck, document and creation routes.
void google_file_services(api::handlers::FileServices& s) {
  using google::GoogleCall;
  // Fills the Google half of the table that `file_services_install` builds. Entries that call
  // Google go through `google_job`; the last two, on template names and deck templates, give their
  // result directly on the caller's thread.
  s.deck_read = deck_read;
  s.deck_outline = deck_outline;
  s.slide_thumbnail = [](platform::AppHandle app, google::GslidesDeck deck, std::string slide_id) {
    return google_job([app, deck = std::move(deck), slide_id] {
      // The lambda's return type is deduced, so both returns must have the same type: hence
      // `GoogleText` is named for the failure and for the value.
      auto made = google_failure_of(
          google::targets::gslides_thumbnail_png(GoogleCall{app}, deck.presentation_id, deck, slide_id));
      if (!made) return GoogleText(std::unexpect, std::move(made).error());
      return GoogleText(made->string());
    });
  };
  s.image_bytes = [](platform::AppHandle app, std::string id, std::string url) {
    return google_job([app, id, url] {
      auto bytes = google_failure_of(google::google_fetch_image_bytes(GoogleCall{app}, id, url));
      if (!bytes) return GoogleText(std::unexpect, std::move(bytes).error());
      // The string carries raw image bytes with their length, so zero bytes inside survive; it
      // must not be handled as a C string.
      return GoogleText(std::string(bytes->begin(), bytes->end()));
    });
  };
  s.register_deck = [](platform::AppHandle app, std::string reference, std::optional<std::uint32_t> slide) {
    return google_job(
        [app, reference, slide] { return google::targets::gslides_preview_open(GoogleCall{app}, reference, slide); });
  };
  s.document_meta = [](platform::AppHandle app, std::string id) {
    return google_job([app, id] { return google_failure_of(google::gdocs_get_document_meta(GoogleCall{app}, id)); });
  };
  s.create_presentation = [](platform::AppHandle app, std::string title) {
    return google_job([app, title] { return google::targets::gslides_create_presentation(GoogleCall{app}, title); });
  };
  s.create_document = [](platform::AppHandle app, std::string title) {
    return google_job([app, title] { return templates::gdocs_create_document(app, title); });
  };
  s.copy_slides_template = [](platform::AppHandle app, std::string name, std::optional<std::string> project,
                              std::optional<std::string> title) {
    return google_job([app, name, project, title] {
      return google::targets::gslides_copy_template(GoogleCall{app}, name, project, title);
    });
  };
  s.copy_docs_template = [](platform::AppHandle app, std::string name, std::optional<std::string> project,
                            std::optional<std::string> title) {
    return google_job([app, name, project, title] {
      // Here the title goes before the project, while `gslides_copy_template` above takes the
      // project first. Both are optional strings, so the compiler may not catch a swap.
      return templates::gdocs_copy_template(GoogleCall{app}, name, title, project);
    });
  };
  s.template_names_docs_only = [](const platform::AppHandle& app, const std::string& name,
                                  const std::optional<std::string>& project) {
    return templates::template_names_google_doc(app, name, project);
  };
  s.pptx_from_template = [](const platform::AppHandle& app, std::optional<std::string> template_name,
                            const std::string& path, bool overwrite) {
    // Recent files are touched with the path the resolver reports as written, not with the `path`
    // that was asked for.
    return templates::pptx_template_resolve(app, template_name, path, overwrite, [](const std::string& written) {
      projects::recent_presentations_touch(written);
    });
  };
}

// The deck read fresh and its pictures read, one list entry per picture in slide order.
base::Task<api::ApiResult<api::handlers::DeckPictures>> deck_pictures(platform::AppHandle app, std::string id) {
  // Both the deck and its charts are read anew on each call. A deck of three slides with two
  // pictures on the first and none on the others gives `slides` 3 and two items, both with the
  // first slide's object id.
  auto reading = deck_charts(app, id);
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(std::move(read).error());
  api::handlers::DeckPictures pictures;
  pictures.title = read->deck.title;
  // Counts all slides, also those without a picture, so it can differ from what the items suggest.
  pictures.slides = read->deck.slides.size();
  for (const google::GslidesSlide& slide : read->deck.slides) {
    for (const google::GslidesElement& element : slide.elements) {
      if (element.kind != "picture") continue;
      std::optional<google::targets::ImageChartResult> chart;
      // A picture that the search has no entry for leaves `chart` empty and still gets its item,
      // so the list covers the deck's pictures and not just its charts.
      if (auto it = read->charts.find(element.object_id); it != read->charts.end()) chart = it->second;
      pictures.items.push_back({slide.object_id, google::targets::gslides_chart_summary(id, slide, element, chart)});
    }
  }
  co_return pictures;
}

// A loaded chart's session holds data the deck lacks yet.
base::Task<api::ApiResult<std::string>> gslides_open_loaded(platform::AppHandle app, google::GSlidesChartRef ref,
                                                            std::optional<pptx_file::EmuFrame> frame, Json chart_data) {
  // `ref` is passed as a copyable value and not moved, because it is needed again to mark the
  // session once the window is open.
  auto opening = google::targets::gslides_open_chart_window(app, ref, frame, std::move(chart_data));
  auto label = co_await std::move(opening);
  // Marked after the open succeeded: a failed open gives back its error and flags nothing as
  // unwritten.
  if (label) google::targets::gslides_mark_unwritten(ref);
  co_return label;
}

// The chart of a session as it stands, read before the load closes the session, so that the
// chart data loaded in its place has its bridge's totals read as an edit reads them.
template <class Read>
base::Task<std::optional<Json>> session_chart(Read reading) {
  // Takes a read already started by the caller, so that one template serves both targets. A failed
  // read, a missing "chart_data" and one that is not an object all give nullopt, which the callers
  // treat as having no session chart rather than as an error.
  auto read = co_await std::move(reading);
  const Json* data = read ? base::json::member(*read, "chart_data") : nullptr;
  if (!data || !data->is_object()) co_return std::nullopt;
  // `data` points into `read`, which ends with this frame, so the chart is returned as a copy.
  co_return *data;
}

Json totals_read(const std::optional<Json>& current, Json chart_data) {
  // `current` is the chart being replaced and `chart_data` the one coming in. What the call
  // returns is dropped, so a load goes on whatever it says; with no current chart the data passes
  // through untouched.
  if (current) (void)pages::chart_data_totals_read(*current, chart_data);
  return chart_data;
}

// First step of a load into a Google chart. Text that is no chart reference is answered with 400,
// and a failed locate keeps its own status. Nothing is opened yet: the window and its session come
// when the returned opener is called with the data.
base::Task<api::ApiResult<api::handlers::ChartSessionOpener>> gslides_locate(platform::AppHandle app,
                                                                             std::string text) {
  auto ref = google::gslides_chart_ref_parse(text);
  if (!ref) co_return api::api_failure(400, std::move(ref).error());
  auto locating = google::targets::gslides_chart_locate(app, *ref);
  auto located = co_await std::move(locating);
  if (!located) co_return std::unexpected(std::move(located).error());
  std::optional<Json> current;
  // Without a session there is no chart to compare with, and `current` stays empty.
  if (google::targets::gslides_has_session(app, *ref)) {
    auto reading = session_chart(google::targets::gslides_get_chart_data(app, *ref));
    current = co_await std::move(reading);
  }
  // The opener outlives this coroutine's frame, so it owns copies of all it needs. It does not use
  // them up, so `current` still describes the session as it stood when located, even if the opener
  // is called later.
  co_return api::handlers::ChartSessionOpener(
      [app, ref = *ref, frame = located->element.frame, current = std::move(current)](Json chart_data) {
        return gslides_open_loaded(app, ref, frame, totals_read(current, std::move(chart_data)));
      });
}

// The deck file's counterpart of `gslides_locate`, with one difference: the picture loaded from
// the file brings chart data of its own, which serves as the current chart when no session has
// one.
base::Task<api::ApiResult<api::handlers::ChartSessionOpener>> pptx_locate(platform::AppHandle app, std::string text) {
  auto ref = pptx_file::pptx_file_chart_ref_parse(text);
  if (!ref) co_return api::api_failure(400, std::move(ref).error());
  auto loading = pptx_file::target::pptx_file_load_picture(app, *ref);
  auto loaded = co_await std::move(loading);
  if (!loaded) co_return std::unexpected(std::move(loaded).error());
  // Copied here, before `loaded` is moved into the opener below.
  std::optional<Json> current = loaded->picture.data;
  if (pptx_file::target::pptx_file_chart_session(app, *ref)) {
    auto reading = session_chart(pptx_file::target::pptx_file_get_chart_data(app, *ref));
    // A session's chart may hold edits the file lacks, so it replaces the picture's data. When the
    // session's chart cannot be read, the picture's data stays.
    if (auto session = co_await std::move(reading)) current = std::move(session);
  }
  co_return api::handlers::ChartSessionOpener(
      [app, ref = *ref, loaded = std::move(*loaded), current = std::move(current)](Json chart_data) {
        return pptx_file::target::pptx_file_open_chart_window(app, ref, loaded.deck_path, loaded.picture,
                                                              totals_read(current, std::move(chart_data)), true);
      });
}

// What the file and deck routes reach of the two targets.
void file_services_install() {
  // The table is filled locally and handed over whole at the end, so an entry must be set before
  // `file_services_set` moves it away. The `pptx` and `gslides` parts offer the same four entries
  // (sessions, lock, close, locate), which lets a route treat both targets alike.
  api::handlers::FileServices s;
  s.pptx.sessions = [] {
    api::handlers::SessionFlags flags;
    for (const auto& session : pptx_file::target::pptx_file_chart_sessions()) {
      // Keyed by the reference's text, the form that `session_close` parses back; the value tells
      // whether the session has changes not yet written.
      flags[pptx_file::pptx_file_chart_ref_text(session.chart_ref)] = session.unwritten_changes;
    }
    return flags;
  };
  // The return type is spelled out because a lambda would otherwise deduce a plain value and try
  // to copy the lock; callers must all wait on the one lock.
  s.pptx.open_lock = []() -> connectors::AsyncLock& { return pptx_file::target::pptx_file_open_lock(); };
  s.pptx.session_close = [](const platform::AppHandle& app, const std::string& text) {
    auto ref = pptx_file::pptx_file_chart_ref_parse(text);
    // Text that does not parse gives false and closes nothing, the same answer as a close that
    // reports false.
    return ref && pptx_file::target::pptx_file_chart_session_close(app, *ref);
  };
  s.pptx.locate = pptx_locate;
  s.gslides.sessions = [] {
    api::handlers::SessionFlags flags;
    // The guard is held through the loop, and the flags are copied out, so the caller reads a
    // snapshot without holding the sessions' lock.
    auto sessions = google::targets::gslides_target_state().sessions.lock_ignoring_poison();
    for (const auto& [text, session] : *sessions) flags[text] = session.unwritten_changes;
    return flags;
  };
  s.gslides.open_lock = []() -> connectors::AsyncLock& {
    return google::targets::gslides_target_state().chart_render_lock;
  };
  s.gslides.session_close = [](const platform::AppHandle& app, const std::string& text) {
    auto ref = google::gslides_chart_ref_parse(text);
    return ref && google::targets::gslides_chart_session_close(app, *ref);
  };
  s.gslides.locate = gslides_locate;
  s.pptx_active_presentation = pptx_file::target::pptx_active_presentation;
  s.gslides_sessions_report = google::targets::gslides_sessions_report;
  s.deck_pictures = deck_pictures;
  s.pptx_resolve_target = [](const std::optional<std::string>& file_path,
                             const std::optional<std::string>& preview_ref)
      -> api::ApiResult<api::handlers::PptxTarget> {
    auto target = pptx_file::target::pptx_file_resolve_target(file_path, preview_ref);
    if (!target) return std::unexpected(std::move(target).error());
    return api::handlers::PptxTarget{target->file_id, target->path};
  };
  s.pptx_read = pptx_file::target::pptx_file_blocking;
  s.pptx_office_lock_exists = pptx_file::target::pptx_office_lock_exists;
  s.pptx_slide_thumbnails = pptx_file::target::pptx_file_slide_thumbnails;
  s.gslides_commit = [](platform::AppHandle app, api::FileCommitBody body) {
    auto request = google::targets::file_commit_gslides_request(std::move(body));
    return google::targets::gslides_commit(std::move(app), std::move(request));
  };
  // Unlike the Google commit above, this one also takes a stop token and passes it on in the
  // request, so that the commit can learn that its caller is gone.
  s.pptx_commit = [](platform::AppHandle app, api::FileCommitBody body, std::stop_token caller_gone) {
    pptx_file::target::FileCommitRequest request;
    request.caller_gone = std::move(caller_gone);
    request.file_path = std::move(body.file_path);
    request.preview_ref = std::move(body.preview_ref);
    request.chart_refs = std::move(body.chart_refs);
    request.slide_edits = std::move(body.slide_edits);
    request.dry_run = body.dry_run;
    return pptx_file::target::pptx_file_commit(std::move(app), std::move(request));
  };
  s.editor_open_file = pptx_file::target::mcp_editor_open_file;
  s.editor_call = pptx_file::target::mcp_editor_call;
  s.editor_page_present = pptx_file::target::mcp_editor_page_present;
  // Sets the remaining entries in the same table, so it has to come before the move in the next
  // line.
  google_file_services(s);
  api::handlers::file_services_set(std::move(s));
}

// A Hub that the MCP adapter started writes its start-up messages to a pipe the adapter reads,
// so that a start that fails is reported with its reason. Once the Hub serves, the adapter
// reads no more: what it logs from then on goes where a silent start's goes, and no write of
// it can meet a pipe whose reader is gone.
void launcher_stderr_release() {
  // The value must be exactly "1"; "true" or " 1" leaves standard error as it is.
  const char* raw = std::getenv("HALVESTROM_STDERR_TO_LAUNCHER");
  if (raw == nullptr || std::string_view(raw) != "1") return;
  struct stat st {};
  // Only a pipe is replaced. With the variable set but standard error on a terminal or a log file,
  // messages keep going there.
  if (::fstat(STDERR_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  // Close-on-exec applies to this descriptor alone: `dup2` gives descriptor 2 without that flag,
  // so child processes still inherit a standard error. `null` is not 2 itself, as `fstat` just
  // found 2 open, so closing it afterwards leaves standard error in place.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // On failure the pipe is kept, as a closed descriptor 2 could be taken by the next file opened.
  if (null < 0) return;
  (void)::dup2(null, STDERR_FILENO);
  ::close(null);
}

}  // namespace

#ifdef PELNOR_DEV_TOOLS
namespace {

// The developer switch of a developer build: HALVESTROM_DEV_TOOLS exactly "1" at start-up.
bool dev_switch_requested() {
  const char* raw = std::getenv("HALVESTROM_DEV_TOOLS");
  return raw != nullptr && std::string_view(raw) == "1";
}

}  // namespace
#endif

// Runs a page command as if the window labelled "main" had sent it, and turns the responder's
// callback into an awaited result. The command must answer its responder, since the wait sets no
// time limit.
base::Task<base::Result<base::json::Json>> dev_page_command_run(platform::AppHandle app, std::string name,
                                                                base::json::Json args) {
  struct Answer {
    std::mutex mutex;
    std::optional<platform::Reply> reply;
  };
  // The responder is copied into the command table and may be called from another thread, so the
  // reply slot and the event are shared with it rather than kept in this frame.
  auto answer = std::make_shared<Answer>();
  auto answered = std::make_shared<base::AsyncEvent>();
  platform::InvokeRequest request;
  request.name = name;
  request.body = std::move(args);
  request.window_label = "main";
  request.webview_label = "main";
  request.responder = platform::Responder(name, [answer, answered](platform::Reply reply) {
    {
      std::lock_guard l(answer->mutex);
      // The reply is stored before the event is set: the waiter reads the slot without checking
      // that it is filled. The lock is released first, so the woken waiter does not run into it.
      answer->reply = std::move(reply);
    }
    answered->set();
  });
  // No command took the request, so no reply will come; waiting on the event here would never end.
  if (!commands::command_table().dispatch(app, request)) co_return base::fail("Command " + name + " not found");
  request = platform::InvokeRequest{};  // the table holds its own copy of the responder
  co_await answered->wait();
  platform::Reply reply;
  {
    std::lock_guard l(answer->mutex);
    reply = std::move(*answer->reply);
  }
  const base::json::Json value = reply.value();
  if (reply.ok) co_return value;
  // An error that is a JSON string is given without its quotes; any other value is given as its
  // JSON text, for instance {"code":3}.
  co_return base::fail(value.is_string() ? value.get<std::string>() : base::json::write(value));
}

// Called on each start of the adapter; in a build without PELNOR_DEV_TOOLS the body is empty, so
// the caller needs no condition.
void dev_tools_adapter_install() {
#ifdef PELNOR_DEV_TOOLS
  if (!dev_switch_requested()) return;
  mcp::tools::dev_tool_forwarding_set([](std::string_view name) -> std::optional<base::json::Json> {
    auto schema = dev::dev_tool_input_schema(name);
    if (!schema) return std::nullopt;
    // The schema goes through text and back, so the forwarder gets a freshly parsed value. Text
    // that does not parse is answered like a name without a schema.
    auto plain = base::json::parse(base::json::write(*schema));
    if (!plain) return std::nullopt;
    return std::move(*plain);
  });
#endif
}

// Adds to the table in place, so it must run before `app_setup` moves the table into the server.
// Here the switch is passed on rather than tested: a developer build binds its handlers whether
// the switch is on or off.
void dev_tools_hub_install([[maybe_unused]] api::HandlerTable& handlers) {
#ifdef PELNOR_DEV_TOOLS
  dev::dev_tools_switch_set(dev_switch_requested());
  dev::dev_command_runner_set(dev_page_command_run);
  dev::bind_dev_handlers(handlers, app::hub_runtime().async());
#endif
}

// The variable is read first, then the arguments; either is enough. A value such as "0" does not
// forbid a silent start, it just leaves the decision to the arguments.
bool silent_boot_requested(std::span<const std::string> args) {
  if (const char* raw = std::getenv("HALVESTROM_SILENT_BOOT"); raw != nullptr && base::is_valid_utf8(raw)) {
    // Spaces around the value and its case do not matter: " Yes " is trimmed and lowered to "yes"
    // and counts. A value that is not valid UTF-8 is passed over.
    std::string v = base::ascii_lower(base::trim(raw));
    if (v == "1" || v == "true" || v == "yes") return true;
  }
  for (const std::string& arg : args) {
    if (arg == "--silent-boot") return true;
  }
  return false;
}

namespace {

// The local files of Recent files, as listed (the list is loaded when it was not yet).
std::vector<std::string> recent_local_paths() {
  // Gives copies, so the state's lock is released on return and is not held while the sweep works
  // on the disk. When the lock is not had, the list is empty and the sweep finds no decks here.
  std::vector<std::string> paths;
  auto guard = projects::presentations_state().lock();
  if (!guard) return paths;
  for (const projects::RecentEntry& entry : projects::recent_entries_loaded((*guard)->recent)) {
    if (!entry.path.empty()) paths.push_back(entry.path);
  }
  return paths;
}

}  // namespace

// The order matters: the Google and template bindings come first, then the server that may call
// them, then the background tasks. An error from the tray or the server is returned at once and
// ends the Hub's start as a fatal text.
base::Status app_setup(const platform::AppHandle& app, bool silent) {
  BASE_TRY_VOID(desktop::tray_build(app));
  google::google_calls_install(app);
  google::google_calls_bind_presentation_creation(
      {.create = google::targets::gslides_create_presentation, .copy_template = google::targets::gslides_copy_template});
  google::google_calls_bind_document_creation(
      {.create = [](const google::GoogleCall& call,
                    std::string_view title) { return templates::gdocs_create_document(call.app, title); },
       .copy_template = templates::gdocs_copy_template});
  templates::template_source_install(app);
  // The table must be complete here: the document and developer handlers are added before the
  // server takes it over by move.
  api::HandlerTable handlers = api::handlers::hub_handlers();
  google::targets::bind_gdocs_handlers(handlers);
  dev_tools_hub_install(handlers);
  // Every deck write of this run begins after this: a temporary of this Hub's written before it
  // was left by an earlier run.
  const auto started = std::chrono::system_clock::now();
  // A failure returns before any sweep is spawned, so a Hub that cannot serve does not touch files
  // left beside the stores and decks.
  BASE_TRY_VOID(api::mcp_http_serve(app, std::move(handlers)));
  // Comes after the server has started, so that an earlier failure can still reach the launcher
  // through the pipe.
  launcher_stderr_release();
  app::HubRuntime& runtime = app::hub_runtime();
  // What a killed Hub left of its atomic writes beside the stores, and of templates it was adding.
  runtime.spawn([app, &runtime, started] {
    // Dry-run previews a day old, and render files a stopped Hub left.
    (void)pptx_file::target::render_temp_sweep(runtime.clock());
    // A folder that cannot be determined is skipped and the sweep goes on with the rest.
    if (auto data = app::app_data_dir()) {
      base::remove_orphaned_temporaries(*data);
      base::remove_orphaned_temporaries(*data / "conversations");
      base::remove_orphaned_temporaries(*data / "templates");  // copies of templates
    }
    if (auto home = app::product_home_dir()) base::remove_orphaned_temporaries(*home);
    // Beside the decks of Recent files, only what writes of those very files left.
    const std::vector<std::string> recent = recent_local_paths();
    for (const std::string& deck : recent) base::remove_orphaned_temporaries_of(deck);
    // Of any age, what this Hub's own deck writes left there and beside the decks it wrote lately.
    pptx_file::target::pptx_file_own_temporaries_sweep(recent, started);
    templates::template_copies_sweep(app);
  });
  runtime.spawn([app] { api::mcp_port_file_task(app); });
  desktop::hub_status_refresh(app);
  // Holds the syncs back by 100 ms. A sleep that gives false ends the task with neither started.
  // The two get tasks of their own, because run in turn the second would wait for the first to
  // return.
  runtime.spawn([app, &runtime] {
    if (!runtime.sleep(100ms)) return;
    runtime.spawn([app] { templates::chart_defaults_sync(app); });
    runtime.spawn([app] { sharing::sharing_sync_loop(app); });
  });
  // A silent start has done all of the above, tray and server included; it just opens no control
  // panel.
  if (silent) return {};
  runtime.spawn([app, &runtime] {
    if (!runtime.sleep(100ms)) return;
    // Windows are made on the loop's thread; an error is dropped.
    app.run_on_main_thread([app] { (void)windows::control_panel_open(app, true); });
  });
  return {};
}

// Called by `hub_build` before it builds the application, so the hooks stand before `app_setup`
// serves a request. The hooks let code such as accounts and templates call windows, sharing and
// slides through function values set here.
void layer_hooks_install() {
  account::AccountHooks& hooks = account::account_hooks();
  hooks.raise_windows = desktop::raise_windows_after_sign_in;
  hooks.signed_in = [](const platform::AppHandle& app) {
    app::hub_runtime().spawn([app] { templates::chart_defaults_sync(app); });
    // Reset before the sync is started, so that the sync does not begin with a value left from
    // before this sign-in.
    sharing::registration_unavailable = false;
    sharing::sharing_sync_in_background(app);
  };
  hooks.signed_out = google::google_token_cache_clear;
  // A grant prompt that a user waits for brings the control panel forward, without waiting.
  google::set_control_panel_raise([](const platform::AppHandle& app) {
    app.run_on_main_thread([app] { (void)windows::control_panel_focus_existing(app); });
  });
  templates::set_shared_chart_defaults_finder(sharing::sharing_find_remote_set);
  // Chart summaries name the axes as the chart renderer draws them.
  pptx_file::set_chart_axes_shown(pages::chart_axes_shown);
  app::set_hub_status_changed_handler(desktop::hub_status_refresh_in_background);
  templates::TemplateHooks template_hooks;
  template_hooks.open_with_default_app = projects::open_with_default_app;
  template_hooks.recent_presentations_touch = [](const std::string& path) { projects::recent_presentations_touch(path); };
  template_hooks.document_preview_open_file = [](const platform::AppHandle& app,
                                                 const std::string& path) -> base::Result<templates::PreviewOpened> {
    auto opened = slides::document_preview_open_file(app, path, std::nullopt, true);
    if (!opened) return base::fail(opened.error());
    return templates::PreviewOpened{opened->path, opened->preview_ref};
  };
  templates::set_template_hooks(std::move(template_hooks));
  templates::GoogleTemplateHooks google_template_hooks;
  google_template_hooks.presentation_preview_show = [](const platform::AppHandle& app, std::string_view id,
                                                       std::string title, bool document) -> base::Status {
    // Whatever the preview gives on success is dropped; the template code learns just whether it
    // failed, and with what text.
    BASE_TRY_VOID(slides::presentation_preview_show(app, id, std::move(title), std::nullopt, document, true));
    return {};
  };
  google_template_hooks.sharing_sync_and_notify = [](const platform::AppHandle& app) {
    (void)sharing::sharing_sync_and_notify(app);
  };
  google_template_hooks.recent_pptx_path = [](const platform::AppHandle&, std::string_view reference) {
    return projects::recent_pptx_path(reference);
  };
  google_template_hooks.gslides_create_presentation = [](const platform::AppHandle& app,
                                                         std::string_view title) -> base::Result<base::json::Json> {
    auto made = google::targets::gslides_create_presentation(google::GoogleCall{app, google::GoogleCallMode::scoped},
                                                             title);
    // The error is a status and a text, while `base::Result` is given a text alone, so the status
    // ends here.
    if (!made) return base::fail(std::move(made).error().second);
    return std::move(*made);
  };
  templates::set_google_template_hooks(std::move(google_template_hooks));
  templates::TemplateSharingHooks sharing_hooks;
  sharing_hooks.sharing_sync_and_notify = [](const platform::AppHandle& app) { (void)sharing::sharing_sync_and_notify(app); };
  sharing_hooks.sharing_spaces_list = [] { return sharing::sharing_spaces_list(); };
  templates::set_template_sharing_hooks(std::move(sharing_hooks));
  api::handlers::ChartSurfaces surfaces;
  surfaces.pptx_file = pptx_file::target::pptx_file_charts_surface();
  surfaces.gslides = google::targets::gslides_charts_surface();
  api::handlers::chart_surfaces_set(std::move(surfaces));
  file_services_install();
}

void second_instance_handler(const platform::AppHandle& app, const std::vector<std::string>& args,
                             const std::string& /*cwd*/) {
  (void)api::mcp_port_file_refresh(app);
  // Runs in the Hub already running, with the second process's arguments. The environment is not
  // consulted, since `getenv` would read this Hub's own and not the second start's. A silent
  // second start has still had the port file refreshed above, but shows no window.
  for (const std::string& arg : args) {
    if (arg == "--silent-boot") return;
  }
  desktop::hub_show(app);
}

}  // namespace pelnor

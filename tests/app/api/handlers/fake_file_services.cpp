/*
 * Fills a table of callables that answer file, deck and editor requests from scripted fields, and
 * hands it to file_services_set. The callables share ownership of one fake, so it lives as long as
 * the table holds them. Apart from handing out a surface's open lock, a call takes the fake's
 * mutex, notes what tests may want to check, and copies its answer out before the lock goes. The
 * two chart surfaces come from one builder, told apart by a pointer to member. Fields are read at
 * call time, so a test can script them before or after install().
 */
#include "tests/app/api/handlers/fake_file_services.h"

#include "base/text.h"

namespace pelnor::api::handlers {

// The value is taken by copy or move, so it lives in the coroutine frame and stays valid after the
// calling lambda has returned. Callers spell out T where they hold a bare failure or plain value,
// because deduction would otherwise pick that type instead of the ApiResult the service returns.
template <class T>
base::Task<T> FakeFileServices::ready(T value) {
  co_return value;
}

// The reference is built from the three ids: d1, s1 and img1 give "gslides:d1/s1/img1". Sessions
// are keyed by the same text, so a test that scripts a session must spell it exactly this way to
// have it matched to the picture.
DeckPictures::Item FakeFileServices::deck_picture(const std::string& deck, const std::string& slide,
                                                  const std::string& image, bool editable) {
  return {slide, Json{{"chart_ref", "gslides:" + deck + "/" + slide + "/" + image},
                      {"editable", editable},
                      {"name", image},
                      {"payload", editable ? "png" : "none"},
                      {"shape_id", image},
                      {"slide_id", slide}}};
}

// The object must already be owned by a shared_ptr, otherwise shared_from_this throws
// std::bad_weak_ptr. The table keeps the fake alive until it is replaced, which the fixture does
// in TearDown.
void FakeFileServices::install() {
  auto self = shared_from_this();
  FileServices s;
  s.pptx = surface_services(self, &FakeFileServices::pptx);
  s.gslides = surface_services(self, &FakeFileServices::gslides);
  s.pptx_active_presentation = [self] {
    std::lock_guard l(self->m);
    Json list = Json::array();
    // The map iterates in key order, so the report is sorted by reference whatever order the
    // sessions were opened in.
    for (const auto& [ref, session] : self->pptx.sessions) {
      list.push_back(
          {{"chart_ref", ref}, {"file_path", session.file_path}, {"unwritten_changes", session.unwritten}});
    }
    return Json{{"active_presentation", nullptr}, {"sessions", std::move(list)}};
  };
  s.gslides_sessions_report = [self](const platform::AppHandle&) {
    std::lock_guard l(self->m);
    Json list = Json::array();
    for (const auto& [ref, session] : self->gslides.sessions) {
      list.push_back({{"chart_ref", ref}, {"unwritten_changes", session.unwritten}});
    }
    return Json{{"open_in_chrome", Json::array()}, {"sessions", std::move(list)}};
  };
  s.deck_pictures = [self](platform::AppHandle, std::string id) {
    std::lock_guard l(self->m);
    // Noted before the lookup, so a read that ends in 404 counts too. The same list also receives
    // the ids from deck_read and deck_outline.
    self->decks_read.push_back(id);
    auto it = self->decks.find(id);
    if (it == self->decks.end()) {
      return ready<ApiResult<DeckPictures>>(api_failure(404, "Google Slides could not find presentation " + id));
    }
    // The map holds results, not plain decks, so a test can script a failure for a known id and
    // have it returned here unchanged.
    return ready(it->second);
  };
  s.pptx_resolve_target = [self](const std::optional<std::string>& file_path,
                                 const std::optional<std::string>& preview_ref) -> ApiResult<PptxTarget> {
    std::lock_guard l(self->m);
    // A file_path that is not blank decides alone: when it is unknown the answer is 400, and
    // preview_ref is not tried. A blank one counts as not given.
    if (file_path && !base::trim(*file_path).empty()) {
      const std::string path(base::trim(*file_path));
      if (auto it = self->targets.find(path); it != self->targets.end()) return it->second;
      return api_failure(400, "No file exists at " + path + ".");
    }
    if (preview_ref && !base::trim(*preview_ref).empty()) {
      std::string id(base::trim(*preview_ref));
      // Ten characters is the length of "pptx-file:". So "pptx-file:f1/256/4" becomes "f1/256/4"
      // and then "f1". Without a slash find returns npos, and substr keeps the whole id.
      if (id.starts_with("pptx-file:")) id.erase(0, 10);
      id = id.substr(0, id.find('/'));
      if (auto it = self->targets.find(id); it != self->targets.end()) return it->second;
      return api_failure(404, "No presentation with id " + id +
                                  " is known to Hub. Call list_charts with file_path to read the deck first.");
    }
    return api_failure(400, "Pass file_path (an absolute path to a .pptx) or preview_ref.");
  };
  s.pptx_read = [self](std::filesystem::path, std::stop_token) {
    std::lock_guard l(self->m);
    // The path is ignored and the one scripted package is returned. The counter is how a test
    // proves that a request did not read the file.
    ++self->packages_read;
    return ready<ApiResult<pptx_file::PptxPackage>>(self->package);
  };
  s.pptx_slide_thumbnails = [self](std::filesystem::path, std::string file_id, std::vector<std::uint32_t> ids,
                                   std::stop_token) {
    using Files = std::vector<base::Result<std::string>>;
    std::lock_guard l(self->m);
    self->slide_pictures_asked.push_back(ids);
    // This failure replaces the whole answer, while slide_picture_failures below spoils single
    // entries. The ids are recorded first, so a failed request is still visible to the test.
    if (self->slide_pictures_failure) return ready<ApiResult<Files>>(std::unexpected(*self->slide_pictures_failure));
    Files files;
    // The result keeps one entry per id in the order asked, so callers can pair them by position.
    // With file id "f1", ids 256 and 257, and 257 scripted to fail, it holds "/thumbs/f1-256.png"
    // and then an error.
    for (std::uint32_t id : ids) {
      if (self->slide_picture_failures.contains(id)) {
        files.push_back(base::fail("slide " + std::to_string(id) + " could not be drawn"));
      } else {
        files.push_back("/thumbs/" + file_id + "-" + std::to_string(id) + ".png");
      }
    }
    return ready<ApiResult<Files>>(std::move(files));
  };
  s.editor_page_present = [self](const platform::AppHandle&) {
    std::lock_guard l(self->m);
    return self->editor_page;
  };
  s.pptx_office_lock_exists = [self](const std::filesystem::path&) {
    std::lock_guard l(self->m);
    return self->office_lock;
  };
  // No lock is taken in these two lambdas because commit() locks the mutex itself, and a
  // std::mutex must not be locked twice by one thread.
  s.gslides_commit = [self](platform::AppHandle, FileCommitBody body) { return self->commit("gslides", body); };
  s.pptx_commit = [self](platform::AppHandle, FileCommitBody body, std::stop_token) { return self->commit("pptx", body); };
  s.editor_open_file = [self](platform::AppHandle, std::string path) {
    std::lock_guard l(self->m);
    self->files_shown.push_back(path);
    return ready(self->shown);
  };
  s.editor_call = [self](platform::AppHandle, EditorCallBody body) {
    std::lock_guard l(self->m);
    self->editor_calls.push_back(body);
    return ready(self->editor_answer);
  };
  // This has to come before the table is moved away in the next statement, since it adds its
  // callables to the same object.
  google_services(self, s);
  file_services_set(std::move(s));
}

// An empty list of numbers asks for all slides. The loop runs over the deck, so entries keep deck
// order, a repeated number gives one entry and an unknown number gives none. For three slides
// numbered 1 to 3 and numbers {2}, one slide is listed while slide_count stays 3.
DeckOutline FakeFileServices::outline_of(const google::GslidesDeck& deck, const std::vector<std::size_t>& numbers) {
  Json slides = Json::array();
  for (const google::GslidesSlide& slide : deck.slides) {
    bool asked = numbers.empty();
    for (std::size_t n : numbers) asked = asked || n == slide.number;
    if (asked) slides.push_back({{"slide", slide.number}, {"slide_id", slide.object_id}});
  }
  return {deck, Json{{"layouts", Json::array()}, {"slide_count", deck.slides.size()}, {"slides", slides}}};
}

void FakeFileServices::google_services(const std::shared_ptr<FakeFileServices>& self, FileServices& s) {
  s.deck_read = [self](platform::AppHandle, std::string id) {
    std::lock_guard l(self->m);
    self->decks_read.push_back(id);
    // Full decks are kept apart from the picture listings in decks, so a test that needs both for
    // one presentation must script both maps.
    auto it = self->full_decks.find(id);
    if (it == self->full_decks.end()) return ready<ApiResult<google::GslidesDeck>>(api_failure(404, "no deck " + id));
    return ready<ApiResult<google::GslidesDeck>>(it->second);
  };
  s.deck_outline = [self](platform::AppHandle, std::string id, std::vector<std::size_t> numbers) {
    std::lock_guard l(self->m);
    self->decks_read.push_back(id);
    auto it = self->full_decks.find(id);
    if (it == self->full_decks.end()) return ready<ApiResult<DeckOutline>>(api_failure(404, "no deck " + id));
    return ready<ApiResult<DeckOutline>>(outline_of(it->second, numbers));
  };
  s.slide_thumbnail = [self](platform::AppHandle, google::GslidesDeck, std::string slide_id) {
    std::lock_guard l(self->m);
    self->thumbnails_made.push_back(slide_id);
    // Failures are looked up by slide id alone, so equal slide ids in two decks would share one.
    if (auto it = self->thumbnail_failures.find(slide_id); it != self->thumbnail_failures.end()) {
      return ready<ApiResult<std::string>>(std::unexpected(it->second));
    }
    return ready<ApiResult<std::string>>("/thumbs/" + slide_id + ".png");
  };
  s.image_bytes = [self](platform::AppHandle, std::string, std::string url) {
    std::lock_guard l(self->m);
    self->images_fetched.push_back(url);
    return ready(self->image);
  };
  s.register_deck = [self](platform::AppHandle, std::string reference, std::optional<std::uint32_t>) {
    std::lock_guard l(self->m);
    self->decks_registered.push_back(reference);
    return ready(self->registered);
  };
  s.document_meta = [self](platform::AppHandle, std::string id) {
    std::lock_guard l(self->m);
    self->documents_read.push_back(id);
    auto it = self->documents.find(id);
    if (it == self->documents.end()) return ready<ApiResult<Json>>(api_failure(404, "no document " + id));
    return ready<ApiResult<Json>>(it->second);
  };
  s.create_presentation = [self](platform::AppHandle, std::string title) {
    std::lock_guard l(self->m);
    self->creations.push_back({"presentation", title});
    return ready<ApiResult<Json>>(Json{{"presentation_url", "https://docs.google.com/presentation/d/new1/edit"},
                                        {"preview_ref", "gslides:new1"},
                                        {"slides", 1},
                                        {"title", title}});
  };
  s.create_document = [self](platform::AppHandle, std::string title) {
    std::lock_guard l(self->m);
    self->creations.push_back({"document", title});
    return ready<ApiResult<Json>>(Json{{"document_url", "https://docs.google.com/document/d/doc1/edit"},
                                        {"kind", "google_docs"},
                                        {"preview_ref", "gdocs:doc1"},
                                        {"title", title}});
  };
  s.copy_slides_template = [self](platform::AppHandle, std::string name, std::optional<std::string>,
                                  std::optional<std::string> title) {
    std::lock_guard l(self->m);
    // The record keeps "" when no title was given, while the reply falls back to the template's
    // name, so a test can tell a title left out from one that was passed.
    self->creations.push_back({"slides copy", name, title.value_or("")});
    return ready<ApiResult<Json>>(Json{{"presentation_url", "https://docs.google.com/presentation/d/copy1/edit"},
                                        {"preview_ref", "gslides:copy1"},
                                        {"slides", 4},
                                        {"template", name},
                                        {"title", title.value_or(name)}});
  };
  s.copy_docs_template = [self](platform::AppHandle, std::string name, std::optional<std::string>,
                                std::optional<std::string> title) {
    std::lock_guard l(self->m);
    self->creations.push_back({"docs copy", name, title.value_or("")});
    return ready<ApiResult<Json>>(Json{{"document_url", "https://docs.google.com/document/d/doc2/edit"},
                                        {"kind", "google_docs"},
                                        {"preview_ref", "gdocs:doc2"},
                                        {"template", name},
                                        {"title", title.value_or(name)}});
  };
  s.template_names_docs_only = [self](const platform::AppHandle&, const std::string& name,
                                      const std::optional<std::string>&) {
    std::lock_guard l(self->m);
    return self->docs_only_templates.contains(name);
  };
  s.pptx_from_template = [self](const platform::AppHandle&, std::optional<std::string> name, const std::string& path,
                                bool) -> base::Result<Json> {
    std::lock_guard l(self->m);
    self->creations.push_back({"pptx", name.value_or(""), path});
    // The scripted result is a failure by default. A test that expects success must set
    // pptx_written first, and nothing is written to disk either way.
    return self->pptx_written;
  };
}

// A plain function that returns a task, not a coroutine, so the guard is released on return and
// cannot be held across a suspension.
auto FakeFileServices::commit(std::string target, FileCommitBody body) -> base::Task<ApiResult<Json>> {
  std::lock_guard l(m);
  commits.emplace_back(std::move(target), std::move(body));
  return ready(commit_report);
}

ChartSessionServices FakeFileServices::surface_services(const std::shared_ptr<FakeFileServices>& self,
                                                        Surface FakeFileServices::*member) {
  ChartSessionServices s;
  s.sessions = [self, member] {
    std::lock_guard l(self->m);
    SessionFlags flags;
    for (const auto& [ref, session] : ((*self).*member).sessions) flags[ref] = session.unwritten;
    return flags;
  };
  // The reference points into the fake, which the captured pointer keeps alive. Each surface has
  // its own lock, so opening a .pptx chart does not wait for a Slides chart.
  s.open_lock = [self, member]() -> connectors::AsyncLock& { return ((*self).*member).lock; };
  s.session_close = [self, member](const platform::AppHandle&, const std::string& ref) {
    std::lock_guard l(self->m);
    return ((*self).*member).sessions.erase(ref) > 0;
  };
  s.locate = [self, member](platform::AppHandle, std::string ref) {
    std::lock_guard l(self->m);
    Surface& surface = (*self).*member;
    surface.located.push_back(ref);
    if (auto it = surface.locate_failures.find(ref); it != surface.locate_failures.end()) {
      return ready<ApiResult<ChartSessionOpener>>(std::unexpected(it->second));
    }
    // Locating only returns an opener; the session is entered when that opener runs. Until then,
    // or when locating fails, an existing session under this reference is untouched. The opener
    // locks again because it runs after locate has released the mutex.
    return ready<ApiResult<ChartSessionOpener>>(ChartSessionOpener([self, member, ref](Json) {
      std::lock_guard l(self->m);
      // The counter is raised first and shared by both surfaces, so labels run "chart-file-1",
      // "chart-file-2" and do not repeat between them. The new session starts with unwritten
      // changes.
      const std::string label = "chart-file-" + std::to_string(++self->next_label);
      ((*self).*member).sessions[ref] = Session{label, true, "/decks/q3.pptx"};
      return ready<ApiResult<std::string>>(label);
    }));
  };
  return s;
}

}  // namespace pelnor::api::handlers

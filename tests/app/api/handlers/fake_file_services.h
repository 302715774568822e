#pragma once
// Scriptable stand-ins of the .pptx file target and the Google Slides target as the file and
// deck routes reach them: session maps, decks by presentation id, .pptx targets by path or file
// id, commits and the editor window. install() puts them in place; every call is recorded.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api/handlers/file_services.h"
#include "base/text.h"

namespace pelnor::api::handlers {

class FakeFileServices : public std::enable_shared_from_this<FakeFileServices> {
 public:
  using Json = base::json::Json;
  struct Session {
    std::string label;
    bool unwritten = false;
    std::string file_path;
  };
  struct Surface {
    std::map<std::string, Session> sessions;           // by canonical reference
    std::map<std::string, ApiFailure> locate_failures;  // by canonical reference
    std::vector<std::string> located;
    connectors::AsyncLock lock;
  };

  std::mutex m;
  Surface pptx;
  Surface gslides;
  std::map<std::string, ApiResult<DeckPictures>> decks;  // by presentation id
  std::vector<std::string> decks_read;
  std::map<std::string, PptxTarget> targets;  // by path and by file id
  pptx_file::PptxPackage package;
  int packages_read = 0;
  bool office_lock = false;
  std::vector<std::pair<std::string, FileCommitBody>> commits;  // ("gslides" or "pptx", body)
  ApiResult<Json> commit_report = Json::object();
  base::Result<bool> shown = true;
  std::vector<std::string> files_shown;
  base::Result<Json> editor_answer = Json{{"ok", true}};
  std::vector<EditorCallBody> editor_calls;
  int next_label = 0;

  // A deck picture entry as the Slides target lists it.
  static DeckPictures::Item deck_picture(const std::string& deck, const std::string& slide, const std::string& image,
                                         bool editable) {
    return {slide, Json{{"chart_ref", "gslides:" + deck + "/" + slide + "/" + image},
                        {"editable", editable},
                        {"name", image},
                        {"payload", editable ? "png" : "none"},
                        {"shape_id", image},
                        {"slide_id", slide}}};
  }

  void install() {
    auto self = shared_from_this();
    FileServices s;
    s.pptx = surface_services(self, &FakeFileServices::pptx);
    s.gslides = surface_services(self, &FakeFileServices::gslides);
    s.pptx_active_presentation = [self] {
      std::lock_guard l(self->m);
      Json list = Json::array();
      for (const auto& [ref, session] : self->pptx.sessions) {
        list.push_back({{"chart_ref", ref}, {"file_path", session.file_path}, {"unwritten_changes", session.unwritten}});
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
      self->decks_read.push_back(id);
      auto it = self->decks.find(id);
      if (it == self->decks.end()) {
        return ready<ApiResult<DeckPictures>>(api_failure(404, "Google Slides could not find presentation " + id));
      }
      return ready(it->second);
    };
    s.pptx_resolve_target = [self](const std::optional<std::string>& file_path,
                                   const std::optional<std::string>& preview_ref) -> ApiResult<PptxTarget> {
      std::lock_guard l(self->m);
      if (file_path && !base::trim(*file_path).empty()) {
        const std::string path(base::trim(*file_path));
        if (auto it = self->targets.find(path); it != self->targets.end()) return it->second;
        return api_failure(400, "No file exists at " + path + ".");
      }
      if (preview_ref && !base::trim(*preview_ref).empty()) {
        std::string id(base::trim(*preview_ref));
        if (id.starts_with("pptx-file:")) id.erase(0, 10);
        id = id.substr(0, id.find('/'));
        if (auto it = self->targets.find(id); it != self->targets.end()) return it->second;
        return api_failure(404, "No presentation with id " + id +
                                    " is known to Hub. Call list_charts with file_path to read the deck first.");
      }
      return api_failure(400, "Pass file_path (an absolute path to a .pptx) or preview_ref.");
    };
    s.pptx_read = [self](std::filesystem::path) {
      std::lock_guard l(self->m);
      ++self->packages_read;
      return ready<ApiResult<pptx_file::PptxPackage>>(self->package);
    };
    s.pptx_office_lock_exists = [self](const std::filesystem::path&) {
      std::lock_guard l(self->m);
      return self->office_lock;
    };
    s.gslides_commit = [self](platform::AppHandle, FileCommitBody body) { return self->commit("gslides", body); };
    s.pptx_commit = [self](platform::AppHandle, FileCommitBody body) { return self->commit("pptx", body); };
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
    file_services_set(std::move(s));
  }

 private:
  // An answer that is ready at once (no lock is held inside a coroutine).
  template <class T>
  static base::Task<T> ready(T value) {
    co_return value;
  }

  base::Task<ApiResult<Json>> commit(std::string target, FileCommitBody body) {
    std::lock_guard l(m);
    commits.emplace_back(std::move(target), std::move(body));
    return ready(commit_report);
  }

  static ChartSessionServices surface_services(const std::shared_ptr<FakeFileServices>& self,
                                               Surface FakeFileServices::*member) {
    ChartSessionServices s;
    s.sessions = [self, member] {
      std::lock_guard l(self->m);
      SessionFlags flags;
      for (const auto& [ref, session] : ((*self).*member).sessions) flags[ref] = session.unwritten;
      return flags;
    };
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
      return ready<ApiResult<ChartSessionOpener>>(ChartSessionOpener([self, member, ref](Json) {
        std::lock_guard l(self->m);
        const std::string label = "chart-file-" + std::to_string(++self->next_label);
        ((*self).*member).sessions[ref] = Session{label, true, "/decks/q3.pptx"};
        return ready<ApiResult<std::string>>(label);
      }));
    };
    return s;
  }
};

}  // namespace pelnor::api::handlers

#pragma once
// Scriptable stand-ins of the .pptx file target and the Google Slides target as the file and
// deck routes reach them: session maps, decks by presentation id, .pptx targets by path or file
// id, commits and the editor window. install() puts them in place; every call is recorded.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/handlers/file_services.h"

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
  // Pictures of a local deck's slides: "/thumbs/pptx-<id>.png" unless the deck or the slide fails.
  std::optional<ApiFailure> slide_pictures_failure;
  std::set<std::uint32_t> slide_picture_failures;  // slide ids
  std::vector<std::vector<std::uint32_t>> slide_pictures_asked;
  bool editor_page = false;
  std::vector<std::pair<std::string, FileCommitBody>> commits;  // ("gslides" or "pptx", body)
  ApiResult<Json> commit_report = Json::object();
  base::Result<bool> shown = true;
  std::vector<std::string> files_shown;
  base::Result<Json> editor_answer = Json{{"ok", true}};
  std::vector<EditorCallBody> editor_calls;
  int next_label = 0;
  // Google decks and documents.
  std::map<std::string, google::GslidesDeck> full_decks;  // by presentation id
  std::map<std::string, ApiFailure> thumbnail_failures;  // by slide id
  std::vector<std::string> thumbnails_made;               // slide ids
  ApiResult<std::string> image = std::string("\x89PNG");
  std::vector<std::string> images_fetched;
  ApiResult<Json> registered = Json{{"reused", false}};
  std::vector<std::string> decks_registered;
  std::map<std::string, Json> documents;  // by document id: the meta answer
  std::vector<std::string> documents_read;
  // Creations: ("presentation" | "document" | "slides copy" | "docs copy", name or template, title).
  std::vector<std::vector<std::string>> creations;
  std::set<std::string> docs_only_templates;
  base::Result<Json> pptx_written = base::fail("file_path must end in .pptx.");

  // A deck picture entry as the Slides target lists it.
  static DeckPictures::Item deck_picture(const std::string& deck, const std::string& slide, const std::string& image,
                                         bool editable);

  void install();

 private:
  static DeckOutline outline_of(const google::GslidesDeck& deck, const std::vector<std::size_t>& numbers);
  static void google_services(const std::shared_ptr<FakeFileServices>& self, FileServices& s);
  // An answer that is ready at once (no lock is held inside a coroutine).
  template <class T>
  static base::Task<T> ready(T value);
  base::Task<ApiResult<Json>> commit(std::string target, FileCommitBody body);
  static ChartSessionServices surface_services(const std::shared_ptr<FakeFileServices>& self,
                                               Surface FakeFileServices::*member);
};

}  // namespace pelnor::api::handlers

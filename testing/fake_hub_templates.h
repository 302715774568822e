#pragma once
// The account service's document-template spaces for tests, served by a FakeAccountService:
// spaces listing Google and PowerPoint templates, PowerPoint files with their SHA-256 and a
// download address, uploads that must name the version they replace, and template guides.
// Routes:
//   GET  /api/document-templates                  the spaces with their templates ("data")
//   POST /api/document-templates {"id","kind",...} a local Google template joins the personal space;
//                                                 with "space" {"type","id"} (and no "id") it is
//                                                 registered there under a new id; a "pptx" one
//                                                 joins the project its "space" names (422 "The id
//                                                 has already been taken." when known)
//   PATCH /api/document-templates/{id}            "chart_defaults_id", "space"; 403 without edit
//                                                 right, 409 when a given "version" is stale
//   DELETE /api/document-templates/{id}           403 without edit right
//   POST /api/document-templates/{id}/copy        {"space"?, "name"?}: a copy under a new id
//   GET  /api/document-templates/{id}/file        {"data": {"download": {"url"}, "sha256", "version"}}
//   POST /api/document-templates/{id}/files       {"sha256","size","content_md5"[,"base_version"]}:
//                                                 403 without edit right, 409 when "base_version" is
//                                                 stale; {"data": {"file", "current", "upload"}}
//   PUT  /storage/{file id}                       the announced file's bytes (no session needed)
//   POST /api/document-templates/{id}/files/{file id}/complete
//                                                 "ready" when the stored bytes match the announced
//                                                 SHA-256 and MD5, else "failed" with "error"
//   GET  /api/document-templates/{id}/guide       {"data": guide}
//   GET  /files/{id}/{file version}               the file's bytes (no session needed)
// Refusals beyond these are scripted on the service itself (scripts win over this model).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fake_account_service.h"

namespace pelnor::testing {

class FakeHubTemplates {
 public:
  struct Template {
    std::string id;
    std::string kind = "pptx";  // "pptx", "gslides" or "gdocs"
    std::string name;
    bool can_edit = true;
    std::uint64_t version = 1;
    std::uint64_t guide_version = 0;
    // pptx: the file and its version; Google templates: their document.
    std::string bytes;
    bool has_file = true;  // false: listed without "file" (no checksum yet)
    std::uint64_t file_version = 1;
    std::string file_id;
    std::string url;
    std::optional<std::string> chart_defaults_id;
    std::optional<nlohmann::json> guide;
  };
  struct Space {
    std::string type = "project";
    std::string id;
    std::string name;
    bool can_edit = true;
    std::vector<Template> templates;
  };

  // Registers the model's routes with the service, which must outlive it.
  explicit FakeHubTemplates(FakeAccountService& service);

  void add_space(Space space);
  // Adds or replaces a template in the space with that id.
  void put(const std::string& space_id, Template t);
  void remove(const std::string& template_id);
  std::optional<Template> find(const std::string& template_id) const;
  // Someone else stores new bytes: the template's version and file version go up by one.
  void edit_elsewhere(const std::string& template_id, std::string bytes);
  // The download address then serves these bytes instead of the file (the listed SHA-256 stays).
  void tamper_download(const std::string& template_id, std::string bytes);
  // Google template uploads naming one of these chart-defaults ids are refused with 422.
  void refuse_chart_defaults(std::string id);
  // Bodies of POST /api/document-templates, oldest first.
  std::vector<nlohmann::json> google_uploads() const;
  // Successful file uploads, oldest first: template ids.
  std::vector<std::string> file_uploads() const;
  // Headers of the storage PUTs, oldest first (names in lower case).
  std::vector<std::map<std::string, std::string>> storage_put_headers() const;

  static std::string sha256_hex(const std::string& bytes);

 private:
  std::optional<FakeAccountService::Reply> handle(const FakeAccountService::Request& request);
  Template* find_locked(const std::string& id);
  // The space with this id, made (named by its id) when missing.
  Space& space_locked(const std::string& type, const std::string& id);
  nlohmann::json spaces_json() const;

  std::string base_url_;
  mutable std::mutex mutex_;
  std::vector<Space> spaces_;
  std::vector<std::pair<std::string, std::string>> tampered_;
  std::set<std::string> refused_chart_defaults_;
  std::vector<nlohmann::json> google_uploads_;
  std::vector<std::string> file_uploads_;
  int next_id_ = 0;
  struct Announced {
    std::string template_id;
    std::string sha256;
    std::string content_md5;
    std::optional<std::string> bytes;  // once PUT
  };
  std::map<std::string, Announced> announced_;  // by file id
  std::vector<std::map<std::string, std::string>> storage_put_headers_;
};

}  // namespace pelnor::testing

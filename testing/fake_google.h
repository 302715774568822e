#pragma once
// Google's Slides, Docs and Drive APIs and the account service's Google routes, as a model added
// to a FakeAccountService (one loopback origin serves both: point HALVESTROM_URL and
// HALVESTROM_TEST_GOOGLE_URL at it).
//
// Account service: POST /api/google/access-token answers per file: authorized (token
// "gtok-<file id>"), needs_permission (picker at /drive-picker-google-origin?file=<id>),
// reauth_required, 401, 500 {"message": "x"}, or 422 to a "documentId" body; POST
// /api/google/create-token; a bucket (POST /api/bucket/presigned-url hands out a signed upload
// address /__bucket/<n>?x-amz-acl=public-read&x-amz-meta-user-id=...&X-Amz-Signature=..., PUT
// keeps the bytes, GET /__bucket/<n>/download serves them, DELETE /api/bucket/delete-file).
// Google (bearer "gtok-..." required, else 401): presentations (POST creates "created<n>" with
// one slide, GET, batchUpdate with
// createSlide/deleteObject applied and checked against the stored revisionId, 400
// FAILED_PRECONDITION on a mismatch; createImage, replaceImage and deleteObject of slides and
// page elements applied too, each picture copied from its address at the write as Google does,
// and a batch with a request it cannot apply refused whole with 400 INVALID_ARGUMENT; thumbnails), documents (GET), Drive copy, patch, export
// and thumbnailLink, and pictures under /__pictures/. Unknown files answer 404. Status sequences
// per route come from FakeAccountService::enqueue, which wins over this model.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/fake_account_service.h"

namespace pelnor::testing {

class FakeGoogle {
 public:
  enum class Access { authorized, needs_permission, reauth_required, unauthorized, server_error };

  // Adds the model's handler to `server`, which must outlive this object's use.
  explicit FakeGoogle(FakeAccountService& server);

  // How the account service answers for a file (needs_permission for files never named here).
  void set_access(const std::string& file_id, Access access);
  void grant(const std::string& file_id) { set_access(file_id, Access::authorized); }
  // A "documentId" request for this file is answered 422 (the service does not know it).
  void refuse_document_key(const std::string& file_id);

  // A deck with `slides` slide ids, a "Blank" layout when `blank_layout`, and a revision.
  void add_deck(const std::string& id, const std::string& title, const std::vector<std::string>& slides,
                bool blank_layout = true);
  void put_presentation(const std::string& id, base::json::Json presentation);
  std::optional<base::json::Json> presentation(const std::string& id) const;
  void add_document(const std::string& id, base::json::Json meta, std::string html = "<p>doc</p>");
  void set_thumbnail_link(const std::string& document_id, std::string link);
  void put_picture(const std::string& name, std::vector<std::uint8_t> bytes);
  // The bytes PUT to the bucket under object n (1-based), if any.
  std::optional<std::string> bucket_object(int n) const;

  // The next batchUpdate of the deck that succeeds stores this presentation (given a new
  // revisionId) in place of the model's own result.
  void script_next_version(const std::string& id, base::json::Json presentation);
  // The bodies of the batchUpdate requests received, in order, whatever their outcome.
  std::vector<base::json::Json> batch_bodies() const;

  // The requests the model answered, "METHOD path" in order (Google and account-service routes).
  std::vector<std::string> log() const;
  void clear_log();

 private:
  std::optional<FakeAccountService::Reply> answer(const FakeAccountService::Request& request);
  FakeAccountService::Reply access_token(const FakeAccountService::Request& request);
  FakeAccountService::Reply google_route(const FakeAccountService::Request& request);
  FakeAccountService::Reply batch_update(const std::string& id, const FakeAccountService::Request& request);
  // The bytes at an address this fake serves (bucket downloads and /__pictures/), copied under a
  // new picture name; its content address, or nothing when the address serves nothing.
  std::optional<std::string> copy_picture(const std::string& url);

  FakeAccountService& server_;
  mutable std::mutex mutex_;
  std::map<std::string, Access> access_;
  std::set<std::string> refuse_document_key_;
  std::map<std::string, base::json::Json> presentations_;
  std::map<std::string, base::json::Json> documents_;
  std::map<std::string, std::string> document_html_;
  std::map<std::string, std::string> thumbnail_links_;
  std::map<std::string, std::string> pictures_;
  std::map<int, std::string> bucket_;
  std::vector<std::string> log_;
  std::map<std::string, base::json::Json> next_versions_;
  std::vector<base::json::Json> batch_bodies_;
  int next_picture_ = 1;
  int next_copy_ = 1;
  int next_object_ = 1;
  int next_revision_ = 1;
};

}  // namespace pelnor::testing

#include "testing/fake_google_docs.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"

namespace pelnor::testing {

using base::json::Json;
using Reply = FakeAccountService::Reply;
using Request = FakeAccountService::Request;

namespace {

constexpr std::string_view kDocs = "/v1/documents/";

Reply docs_json_reply(int status, const Json& body) { return Reply(status, base::json::write(body)); }

Reply docs_google_error(int status, std::string message, std::string code) {
  return docs_json_reply(status, Json{{"error", Json{{"code", status}, {"message", std::move(message)}, {"status", std::move(code)}}}});
}

std::string text_at(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
  return object[key].get<std::string>();
}

std::int64_t end_of(const Json& document) {
  std::int64_t end = 1;
  const Json* content = base::json::find(document, {"body", "content"});
  if (content == nullptr || !content->is_array()) return end;
  for (const Json& element : *content) {
    if (element.is_object() && element.contains("endIndex") && element["endIndex"].is_number_integer())
      end = std::max(end, element["endIndex"].get<std::int64_t>());
  }
  return end;
}

}  // namespace

FakeGoogleDocs::FakeGoogleDocs(FakeAccountService& server, FakeGoogle& google) : server_(server), google_(google) {
  server_.add_handler([this](const Request& request) { return answer(request); });
}

void FakeGoogleDocs::put_document(const std::string& id, Json document) {
  std::lock_guard lock(mutex_);
  documents_[id] = std::move(document);
}

std::optional<Json> FakeGoogleDocs::document(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = documents_.find(id);
  if (it == documents_.end()) return std::nullopt;
  return it->second;
}

void FakeGoogleDocs::next_object_ids(std::vector<std::string> ids) {
  std::lock_guard lock(mutex_);
  object_ids_ = std::move(ids);
}

void FakeGoogleDocs::set_occurrences(const std::string& find, std::int64_t count) {
  std::lock_guard lock(mutex_);
  occurrences_[find] = count;
}

void FakeGoogleDocs::change_revision_before_write(const std::string& id) {
  std::lock_guard lock(mutex_);
  conflict_[id] = true;
}

void FakeGoogleDocs::fail_reads_after_write(bool on) {
  std::lock_guard lock(mutex_);
  fail_reads_after_write_ = on;
}

void FakeGoogleDocs::drop_chart_data(bool on) {
  std::lock_guard lock(mutex_);
  drop_chart_data_ = on;
}

void FakeGoogleDocs::refuse_upload(int nth) {
  std::lock_guard lock(mutex_);
  refuse_upload_ = nth;
}

std::vector<std::string> FakeGoogleDocs::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<Json> FakeGoogleDocs::batch_bodies() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

std::optional<Reply> FakeGoogleDocs::answer(const Request& request) {
  if (request.path == "/api/bucket/presigned-url") {
    std::lock_guard lock(mutex_);
    if (++uploads_ == refuse_upload_) return docs_json_reply(500, Json{{"message", "bucket unavailable"}});
    return std::nullopt;
  }
  if (!request.path.starts_with(kDocs)) return std::nullopt;
  const auto auth = request.header("authorization");
  if (!auth || !auth->starts_with("Bearer gtok-"))
    return docs_google_error(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED");
  std::string id = base::percent_decode_lossy(request.path.substr(kDocs.size()));
  std::lock_guard lock(mutex_);
  if (request.method == "POST" && id.ends_with(":batchUpdate")) {
    id.resize(id.size() - std::string_view(":batchUpdate").size());
    log_.push_back("batchUpdate " + id);
    return batch_update(id, request.json.value_or(Json(nullptr)));
  }
  if (request.method != "GET") return docs_google_error(404, "Not found.", "NOT_FOUND");
  if (!request.query.empty()) return std::nullopt;  // field selections are FakeGoogle's metadata reads
  log_.push_back("GET " + id);
  auto it = documents_.find(id);
  if (it == documents_.end()) return docs_google_error(404, "Requested entity was not found.", "NOT_FOUND");
  if (written_ && fail_reads_after_write_) return docs_google_error(500, "Internal error encountered.", "INTERNAL");
  return docs_json_reply(200, it->second);
}

Reply FakeGoogleDocs::batch_update(const std::string& id, const Json& body) {
  batches_.push_back(body);
  auto it = documents_.find(id);
  if (it == documents_.end()) return docs_google_error(404, "Requested entity was not found.", "NOT_FOUND");
  Json& document = it->second;
  std::string current = text_at(document, "revisionId");
  if (conflict_[id]) {
    conflict_[id] = false;
    current = "rev-changed-elsewhere";
    document["revisionId"] = current;
  }
  if (body.is_object() && body.contains("writeControl")) {
    const std::string wanted = text_at(body["writeControl"], "requiredRevisionId");
    if (wanted != current)
      return docs_google_error(400, "The required revision ID '" + wanted + "' does not match the latest Revision.",
                          "FAILED_PRECONDITION");
  }
  Json replies = Json::array();
  const Json* requests = base::json::find(body, {"requests"});
  if (requests != nullptr && requests->is_array()) {
    for (const Json& r : *requests) {
      if (r.contains("insertInlineImage")) {
        replies.push_back(Json{{"insertInlineImage", insert_picture(document, r["insertInlineImage"])}});
      } else if (r.contains("replaceAllText")) {
        const std::string find = base::json::text_or_empty(r, {"replaceAllText", "containsText", "text"});
        auto count = occurrences_.find(find);
        replies.push_back(
            Json{{"replaceAllText", Json{{"occurrencesChanged", count == occurrences_.end() ? 1 : count->second}}}});
      } else {
        replies.push_back(Json::object());
      }
    }
  }
  document["revisionId"] = "rev-" + std::to_string(++next_revision_);
  written_ = true;
  return docs_json_reply(200, Json{{"documentId", id}, {"replies", replies},
                              {"writeControl", Json{{"requiredRevisionId", document["revisionId"]}}}});
}

// Appends a paragraph holding the new picture and copies its bytes from the bucket.
Json FakeGoogleDocs::insert_picture(Json& document, const Json& insert) {
  std::string object_id;
  if (!object_ids_.empty()) {
    object_id = object_ids_.front();
    object_ids_.erase(object_ids_.begin());
  } else {
    object_id = "kix.new" + std::to_string(next_object_++);
  }
  const std::string uri = text_at(insert, "uri");
  const std::size_t at = uri.find("/__bucket/");
  std::string bytes = "not a picture";
  if (at != std::string::npos) {
    if (auto stored = google_.bucket_object(std::atoi(uri.c_str() + at + 10))) bytes = *stored;
  }
  if (drop_chart_data_) bytes = "re-encoded by Google";
  google_.put_picture("gdocs-" + object_id + ".png", {bytes.begin(), bytes.end()});

  const std::int64_t end = end_of(document);
  Json paragraph{{"startIndex", end},
                 {"endIndex", end + 2},
                 {"paragraph", Json{{"elements", Json::array({Json{{"startIndex", end},
                                                                   {"inlineObjectElement",
                                                                    Json{{"inlineObjectId", object_id}}}}})}}}};
  document["body"]["content"].push_back(std::move(paragraph));
  Json size = Json::object();
  if (const Json* given = base::json::find(insert, {"objectSize"})) size = *given;
  document["inlineObjects"][object_id] = Json{
      {"inlineObjectProperties",
       Json{{"embeddedObject",
             Json{{"imageProperties", Json{{"contentUri", server_.base_url() + "/__pictures/gdocs-" + object_id + ".png"}}},
                  {"size", size}}}}}};
  return Json{{"objectId", object_id}};
}

}  // namespace pelnor::testing

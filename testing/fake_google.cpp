/*
 * Plays the parts of Google Slides, Docs and Drive that a client calls, along with the account
 * service's token and bucket routes, on top of a FakeAccountService. Tests fill maps with decks,
 * documents, pictures and access states; the handler registered by the constructor passes each
 * request to answer(), which logs it and picks a route. Tokens come from the account routes, and
 * google_route() accepts them by their prefix. Batch updates change the stored decks, which tests
 * read back. One mutex guards all of this state; batch_update() and copy_picture() take no lock,
 * as google_route() already holds it when they run.
 */
#include "testing/fake_google.h"

#include <algorithm>

#include "base/text.h"

namespace pelnor::testing {

using base::json::Json;
using Reply = FakeAccountService::Reply;
using Request = FakeAccountService::Request;

namespace {

Reply json_reply(int status, const Json& body) { return Reply(status, base::json::write(body)); }

// The HTTP status is repeated inside the body, and `code` ends up in the member named status:
// {"error":{"code":404,"message":"...","status":"NOT_FOUND"}}.
Reply google_error(int status, std::string message, std::string code) {
  return json_reply(status, Json{{"error", Json{{"code", status}, {"message", std::move(message)}, {"status", std::move(code)}}}});
}

// Gives an empty string for a non-object, a missing key or a value that is not a string, so
// callers cannot tell these from a member that is really empty.
std::string text_member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
  return object[key].get<std::string>();
}

}  // namespace

FakeGoogle::FakeGoogle(FakeAccountService& server) : server_(server) {
  // The handler holds `this`, so this object has to stay alive and in place as long as the server
  // may call it.
  server_.add_handler([this](const Request& request) { return answer(request); });
}

// Documents and presentations share this map. An id that was not set here is answered with
// needs_permission.
void FakeGoogle::set_access(const std::string& file_id, Access access) {
  std::lock_guard lock(mutex_);
  access_[file_id] = access;
}

// Affects token requests that name the id as documentId; the same id sent as presentationId is
// still answered from its access state.
void FakeGoogle::refuse_document_key(const std::string& file_id) {
  std::lock_guard lock(mutex_);
  refuse_document_key_.insert(file_id);
}

void FakeGoogle::add_deck(const std::string& id, const std::string& title, const std::vector<std::string>& slides,
                          bool blank_layout) {
  Json deck{{"presentationId", id}, {"title", title}, {"revisionId", "rev-1"}};
  Json list = Json::array();
  for (const std::string& s : slides) list.push_back(Json{{"objectId", s}});
  deck["slides"] = std::move(list);
  Json layouts = Json::array();
  layouts.push_back(Json{{"objectId", "layout-title"}, {"layoutProperties", Json{{"name", "TITLE"}}}});
  if (blank_layout) layouts.push_back(Json{{"objectId", "layout-blank"}, {"layoutProperties", Json{{"name", "Blank"}}}});
  deck["layouts"] = std::move(layouts);
  deck["pageSize"] = Json{{"width", Json{{"magnitude", 9144000}, {"unit", "EMU"}}},
                          {"height", Json{{"magnitude", 5143500}, {"unit", "EMU"}}}};
  put_presentation(id, std::move(deck));
}

void FakeGoogle::put_presentation(const std::string& id, Json presentation) {
  std::lock_guard lock(mutex_);
  presentations_[id] = std::move(presentation);
}

// Hands out a copy, so a test can inspect it while later batches change the stored deck.
std::optional<Json> FakeGoogle::presentation(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = presentations_.find(id);
  if (it == presentations_.end()) return std::nullopt;
  return it->second;
}

// `meta` answers the Docs route and `html` the Drive export of the same id; neither is derived
// from the other.
void FakeGoogle::add_document(const std::string& id, Json meta, std::string html) {
  std::lock_guard lock(mutex_);
  documents_[id] = std::move(meta);
  document_html_[id] = std::move(html);
}

void FakeGoogle::set_thumbnail_link(const std::string& document_id, std::string link) {
  std::lock_guard lock(mutex_);
  thumbnail_links_[document_id] = std::move(link);
}

// Served at /__pictures/ plus `name`, as image/png whatever the bytes are. A slide thumbnail needs
// a fitting name: for page s2 it is "thumb-s2.png".
void FakeGoogle::put_picture(const std::string& name, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  pictures_[name] = std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> FakeGoogle::bucket_object(int n) const {
  std::lock_guard lock(mutex_);
  auto it = bucket_.find(n);
  if (it == bucket_.end()) return std::nullopt;
  return it->second;
}

// Held until the next batch on this deck that is not refused, then used once. A second call before
// that replaces the first.
void FakeGoogle::script_next_version(const std::string& id, Json presentation) {
  std::lock_guard lock(mutex_);
  next_versions_[id] = std::move(presentation);
}

// Includes the bodies of batches that were refused or named an unknown deck, as they are recorded
// before any check.
std::vector<Json> FakeGoogle::batch_bodies() const {
  std::lock_guard lock(mutex_);
  return batch_bodies_;
}

std::vector<std::string> FakeGoogle::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

// Empties the request log only; the batch bodies stay.
void FakeGoogle::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::optional<Reply> FakeGoogle::answer(const Request& request) {
  const std::string& path = request.path;
  const bool google = path.starts_with("/v1/") || path.starts_with("/drive/v3/") || path.starts_with("/__pictures/");
  const bool account = path.starts_with("/api/google/") || path.starts_with("/api/bucket/");
  const bool bucket = path.starts_with("/__bucket/");
  // Other paths are declined before they are logged, so log() lists only requests for the routes
  // handled here.
  if (!google && !account && !bucket) return std::nullopt;
  {
    // Released before the routing below, because access_token(), google_route() and the bucket
    // branches lock the mutex themselves.
    std::lock_guard lock(mutex_);
    log_.push_back(request.method + " " + path);
  }
  if (path == "/api/google/access-token") return access_token(request);
  if (path == "/api/google/create-token") return json_reply(200, Json{{"status", "authorized"}, {"access_token", "gtok-new"}});
  if (path == "/api/bucket/presigned-url") {
    std::lock_guard lock(mutex_);
    // One number ties the upload together: for 3, the bytes are sent to /__bucket/3, read from
    // /__bucket/3/download, and named object-3.png with deletion token del-3.
    const int n = next_object_++;
    const std::string base = server_.base_url() + "/__bucket/" + std::to_string(n);
    return json_reply(200, Json{{"uploadUrl", base + "?x-amz-acl=public-read&x-amz-meta-user-id=u%2B1&x-amz-meta-other=no"
                                                     "&X-Amz-Signature=secret"},
                                {"downloadUrl", base + "/download"},
                                {"filename", "object-" + std::to_string(n) + ".png"},
                                {"deletionToken", "del-" + std::to_string(n)}});
  }
  // Reports success but leaves bucket_ alone, so bucket_object() still finds the bytes afterwards.
  if (path == "/api/bucket/delete-file") return json_reply(200, Json::object());
  if (bucket) {
    // "/__bucket/7/download" is cut down to "7". A PUT stores or replaces object 7; any other
    // method reads it, with or without the /download ending.
    std::string rest = path.substr(std::string("/__bucket/").size());
    const bool download = rest.ends_with("/download");
    if (download) rest.resize(rest.size() - std::string("/download").size());
    const int n = std::atoi(rest.c_str());
    std::lock_guard lock(mutex_);
    if (request.method == "PUT") {
      bucket_[n] = request.body;
      return Reply(200, "");
    }
    auto it = bucket_.find(n);
    if (it == bucket_.end()) return Reply(404, "no such object", "text/plain");
    return Reply(200, it->second, "image/png");
  }
  return google_route(request);
}

Reply FakeGoogle::access_token(const Request& request) {
  const Json body = request.json.value_or(Json(nullptr));
  // A body with both keys counts as a document request. A missing or non-object body leaves the id
  // empty, which is then looked up like any other.
  const bool document_key = body.is_object() && body.contains("documentId");
  const std::string id = text_member(body, document_key ? "documentId" : "presentationId");
  std::lock_guard lock(mutex_);
  if (document_key && refuse_document_key_.contains(id)) return json_reply(422, Json{{"message", "unknown document"}});
  auto it = access_.find(id);
  const Access access = it == access_.end() ? Access::needs_permission : it->second;
  const std::string base = server_.base_url();
  switch (access) {
    // The "gtok-" prefix is what google_route() checks for, so this token passes there.
    case Access::authorized: return json_reply(200, Json{{"status", "authorized"}, {"access_token", "gtok-" + id}});
    case Access::needs_permission:
      return json_reply(200, Json{{"status", "needs_permission"},
                                  {"picker_url", base + "/drive-picker-google-origin?file=" + id}});
    case Access::reauth_required:
      return json_reply(200, Json{{"status", "reauth_required"}, {"reauth_url", base + "/connect-google"}});
    case Access::unauthorized: return json_reply(401, Json::object());
    case Access::server_error: return json_reply(500, Json{{"message", "x"}});
  }
  // Reached only with a value outside the enumeration, since every case above returns.
  return json_reply(500, Json::object());
}

Reply FakeGoogle::google_route(const Request& request) {
  const std::string& path = request.path;
  // Comes before the token check, so picture and thumbnail URLs can be fetched without an
  // Authorization header.
  if (path.starts_with("/__pictures/")) {
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(path.substr(std::string("/__pictures/").size()));
    if (it == pictures_.end()) return Reply(404, "", "text/plain");
    return Reply(200, it->second, "image/png");
  }
  const auto auth = request.header("authorization");
  // Only the prefix counts: a token issued for one file opens all the others too, and the access
  // states play no part here.
  if (!auth || !auth->starts_with("Bearer gtok-"))
    return google_error(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED");

  constexpr std::string_view slides = "/v1/presentations/";
  constexpr std::string_view docs = "/v1/documents/";
  constexpr std::string_view drive = "/drive/v3/files/";
  // Held to the end of the function, including the calls to batch_update() and through it
  // copy_picture(). Neither these nor code added below may lock the mutex again.
  std::lock_guard lock(mutex_);
  if (path == "/v1/presentations" && request.method == "POST") {
    // next_copy_ also numbers copies, slides and images, so the numbers in generated ids have
    // gaps: "created4" may be followed by "copy5-deck1".
    const std::string id = "created" + std::to_string(next_copy_++);
    Json deck{{"presentationId", id},
              {"title", text_member(request.json.value_or(Json(nullptr)), "title")},
              {"revisionId", "rev-" + std::to_string(next_revision_++)},
              {"slides", Json::array({Json{{"objectId", "p"}}})}};
    presentations_[id] = deck;
    // A presentation made through the API is usable at once; the next token request for it is
    // authorized without set_access().
    access_[id] = Access::authorized;
    return json_reply(200, deck);
  }
  if (path.starts_with(slides)) {
    // Decoded before matching, so ids are compared in plain form and an ending sent as
    // %3AbatchUpdate is recognized too.
    std::string rest = base::percent_decode_lossy(path.substr(slides.size()));
    if (request.method == "POST" && rest.ends_with(":batchUpdate")) {
      rest.resize(rest.size() - std::string(":batchUpdate").size());
      return batch_update(rest, request);
    }
    // When "/pages/" is absent, npos makes the id the whole of `rest`, and the full deck is
    // returned further down.
    const std::size_t pages = rest.find("/pages/");
    const std::string id = rest.substr(0, pages);
    auto it = presentations_.find(id);
    if (it == presentations_.end()) return google_error(404, "Requested entity was not found.", "NOT_FOUND");
    if (pages != std::string::npos) {
      // For "deck1/pages/s2/thumbnail", `pages` is 5, the name starts at 12 and the next slash is
      // at 14, which gives "s2". Without a later slash the length is huge and substr stops at the
      // end. The page is not looked up in the deck.
      const std::string page = rest.substr(pages + 7, rest.find('/', pages + 7) - pages - 7);
      return json_reply(200, Json{{"contentUrl", server_.base_url() + "/__pictures/thumb-" + page + ".png"},
                                  {"width", 800}, {"height", 450}});
    }
    return json_reply(200, it->second);
  }
  if (path.starts_with(docs)) {
    const std::string id = base::percent_decode_lossy(path.substr(docs.size()));
    auto it = documents_.find(id);
    if (it == documents_.end()) return google_error(404, "Requested entity was not found.", "NOT_FOUND");
    return json_reply(200, it->second);
  }
  if (path.starts_with(drive)) {
    std::string rest = base::percent_decode_lossy(path.substr(drive.size()));
    // The endings /copy and /export are tested first, because everything after them takes the
    // whole of `rest` as the file id.
    if (request.method == "POST" && rest.ends_with("/copy")) {
      const std::string source = rest.substr(0, rest.size() - 5);
      auto it = presentations_.find(source);
      if (it == presentations_.end()) return google_error(404, "File not found: " + source + ".", "NOT_FOUND");
      // Copying deck1 yields an id such as "copy4-deck1". The copy keeps the slides and the
      // revisionId of its source; its title becomes the requested name, or empty if none was
      // given.
      const std::string id = "copy" + std::to_string(next_copy_++) + "-" + source;
      Json copy = it->second;
      copy["presentationId"] = id;
      const std::string name = text_member(request.json.value_or(Json(nullptr)), "name");
      copy["title"] = name;
      presentations_[id] = std::move(copy);
      access_[id] = Access::authorized;
      return json_reply(200, Json{{"id", id}, {"name", name}});
    }
    if (rest.ends_with("/export")) {
      const std::string id = rest.substr(0, rest.size() - 7);
      auto it = document_html_.find(id);
      if (it == document_html_.end()) return google_error(404, "File not found: " + id + ".", "NOT_FOUND");
      return Reply(200, it->second, "text/html");
    }
    // Acknowledges the change without storing it, so a later read of the file does not show it.
    if (request.method == "PATCH") return json_reply(200, Json{{"id", rest}});
    auto link = thumbnail_links_.find(rest);
    if (link == thumbnail_links_.end()) return json_reply(200, Json::object());
    return json_reply(200, Json{{"thumbnailLink", link->second}});
  }
  return google_error(404, "Not found.", "NOT_FOUND");
}

// Imitates Slides fetching an image by URL and keeping its own copy. Only downloads and pictures
// of this server are found. The returned URL has a new "written-" name, so later changes to the
// source do not reach the deck. The caller must hold the mutex.
std::optional<std::string> FakeGoogle::copy_picture(const std::string& url) {
  const std::string origin = server_.base_url();
  if (!url.starts_with(origin + "/")) return std::nullopt;
  const std::string path = url.substr(origin.size());
  std::optional<std::string> bytes;
  if (path.starts_with("/__bucket/") && path.ends_with("/download")) {
    // atoi stops at the slash, so "3/download" gives 3.
    const int n = std::atoi(path.substr(std::string("/__bucket/").size()).c_str());
    if (auto it = bucket_.find(n); it != bucket_.end()) bytes = it->second;
  } else if (path.starts_with("/__pictures/")) {
    if (auto it = pictures_.find(path.substr(std::string("/__pictures/").size())); it != pictures_.end())
      bytes = it->second;
  }
  if (!bytes) return std::nullopt;
  const std::string name = "written-" + std::to_string(next_picture_++) + ".png";
  pictures_[name] = std::move(*bytes);
  return origin + "/__pictures/" + name;
}

namespace {

// The page element with this id on any slide (group members included), or null.
Json* find_element(Json& elements, const std::string& id) {
  // Goes depth first, a group before its children. The result points into `elements` and becomes
  // invalid when the array around it grows or shrinks.
  if (!elements.is_array()) return nullptr;
  for (Json& element : elements) {
    if (text_member(element, "objectId") == id) return &element;
    if (element.contains("elementGroup") && element["elementGroup"].contains("children")) {
      if (Json* found = find_element(element["elementGroup"]["children"], id)) return found;
    }
  }
  return nullptr;
}

bool erase_element(Json& elements, const std::string& id) {
  if (!elements.is_array()) return false;
  for (auto it = elements.begin(); it != elements.end(); ++it) {
    if (text_member(*it, "objectId") == id) {
      // Erasing invalidates the iterator, so the function returns at once and removes no more than
      // one element. A group that loses its last child stays.
      elements.erase(it);
      return true;
    }
    if (it->contains("elementGroup") && (*it)["elementGroup"].contains("children") &&
        erase_element((*it)["elementGroup"]["children"], id))
      return true;
  }
  return false;
}

}  // namespace

// Runs in a fixed order: record the body, find the deck, compare revisions, apply the requests to
// a copy, then store the copy under a new revision. The caller must hold the mutex.
Reply FakeGoogle::batch_update(const std::string& id, const Request& request) {
  const Json body = request.json.value_or(Json(nullptr));
  batch_bodies_.push_back(body);
  auto it = presentations_.find(id);
  if (it == presentations_.end()) return google_error(404, "Requested entity was not found.", "NOT_FOUND");
  // Without writeControl no revision is compared. With it, the named revision has to equal the
  // stored one: after a batch has moved a deck on from rev-1, a request still naming rev-1 gets a
  // 400.
  if (body.is_object() && body.contains("writeControl")) {
    const std::string wanted = text_member(body["writeControl"], "requiredRevisionId");
    if (wanted != text_member(it->second, "revisionId"))
      return google_error(400, "The required revision ID '" + wanted + "' does not match the latest Revision.",
                          "FAILED_PRECONDITION");
  }
  // Applied to a copy: a request that cannot be applied refuses the whole batch, as Google does.
  Json deck = it->second;
  // The branches below iterate over and insert into this array, so it has to exist even for a deck
  // stored without slides.
  if (!deck.contains("slides") || !deck["slides"].is_array()) deck["slides"] = Json::array();
  Json replies = Json::array();
  const auto refuse = [](std::size_t index, const std::string& what, const std::string& why) {
    // The index counts from 0, so a failure in the second request reads "Invalid
    // requests[1].createImage: ...".
    return google_error(400, "Invalid requests[" + std::to_string(index) + "]." + what + ": " + why, "INVALID_ARGUMENT");
  };
  if (body.is_object() && body.contains("requests") && body["requests"].is_array()) {
    std::size_t index = 0;
    for (const Json& r : body["requests"]) {
      if (r.contains("createSlide")) {
        const Json& create = r["createSlide"];
        std::string slide_id = "new-slide-" + std::to_string(next_copy_++);
        if (const std::string given = text_member(create, "objectId"); !given.empty()) slide_id = given;
        std::size_t at = create.contains("insertionIndex") ? create["insertionIndex"].get<std::size_t>() : deck["slides"].size();
        // An index past the end appends: with 3 slides, insertionIndex 9 becomes 3. A missing
        // index appends as well.
        at = std::min(at, deck["slides"].size());
        deck["slides"].insert(deck["slides"].begin() + static_cast<std::ptrdiff_t>(at),
                              Json{{"objectId", slide_id}});
        replies.push_back(Json{{"createSlide", Json{{"objectId", slide_id}}}});
      } else if (r.contains("deleteObject")) {
        const std::string object = text_member(r["deleteObject"], "objectId");
        bool found = false;
        auto& list = deck["slides"];
        // The id may name a slide or an element on one. Erasing a slide invalidates `s`, hence the
        // break. An id that is not found gets the same empty reply and does not refuse the batch.
        for (auto s = list.begin(); s != list.end() && !found; ++s) {
          if (text_member(*s, "objectId") == object) {
            list.erase(s);
            found = true;
            break;
          }
          if (s->contains("pageElements")) found = erase_element((*s)["pageElements"], object);
        }
        replies.push_back(Json::object());
      } else if (r.contains("createImage")) {
        const Json& create = r["createImage"];
        const Json properties = create.value("elementProperties", Json::object());
        const std::string page = text_member(properties, "pageObjectId");
        Json* slide = nullptr;
        for (Json& s : deck["slides"])
          if (text_member(s, "objectId") == page) slide = &s;
        // Checked before the picture is copied, so a wrong page adds nothing to pictures_.
        if (slide == nullptr) return refuse(index, "createImage", "The page (" + page + ") could not be found.");
        const std::string url = text_member(create, "url");
        auto content = copy_picture(url);
        if (!content) return refuse(index, "createImage", "There was a problem retrieving the image.");
        std::string object = text_member(create, "objectId");
        if (object.empty()) object = "new-image-" + std::to_string(next_copy_++);
        // contentUrl points to the deck's own copy, while sourceUrl keeps the URL that the request
        // gave.
        Json element{{"objectId", object}, {"image", Json{{"contentUrl", *content}, {"sourceUrl", url}}}};
        if (properties.contains("size")) element["size"] = properties["size"];
        if (properties.contains("transform")) element["transform"] = properties["transform"];
        if (!slide->contains("pageElements")) (*slide)["pageElements"] = Json::array();
        (*slide)["pageElements"].push_back(std::move(element));
        replies.push_back(Json{{"createImage", Json{{"objectId", object}}}});
      } else if (r.contains("replaceImage")) {
        const Json& replace = r["replaceImage"];
        const std::string object = text_member(replace, "imageObjectId");
        Json* element = nullptr;
        for (Json& s : deck["slides"]) {
          // The null test keeps the first match; without it a later slide lacking the id would
          // reset the pointer to null.
          if (element == nullptr && s.contains("pageElements")) element = find_element(s["pageElements"], object);
        }
        if (element == nullptr || !element->contains("image"))
          return refuse(index, "replaceImage", "The image (" + object + ") could not be found.");
        // Only the image member is replaced below, so the element keeps its id, size and
        // transform.
        const std::string url = text_member(replace, "url");
        auto content = copy_picture(url);
        if (!content) return refuse(index, "replaceImage", "There was a problem retrieving the image.");
        (*element)["image"] = Json{{"contentUrl", *content}, {"sourceUrl", url}};
        replies.push_back(Json::object());
      } else {
        // Other kinds of request change nothing and still get a reply, which keeps replies[i]
        // matched to requests[i]. Tests can find them in batch_bodies().
        replies.push_back(Json::object());
      }
      ++index;
    }
  }
  // A scripted version replaces the whole result, including the edits just applied. A refused
  // batch returns earlier and leaves it in place for the next one.
  if (auto next = next_versions_.find(id); next != next_versions_.end()) {
    deck = std::move(next->second);
    next_versions_.erase(next);
  }
  // Set after the swap above, so a scripted version also gets a new revision. With next_revision_
  // at 4, the counter becomes 5 and the deck gets "rev-6".
  deck["revisionId"] = "rev-" + std::to_string(++next_revision_ + 1);
  it->second = std::move(deck);
  // Returns the new revision, which the client can name as requiredRevisionId in its next batch.
  return json_reply(200, Json{{"presentationId", id}, {"replies", replies},
                              {"writeControl", Json{{"requiredRevisionId", it->second["revisionId"]}}}});
}

}  // namespace pelnor::testing

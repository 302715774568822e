/*
 * Plays the template side of the account service: it lists spaces, registers, changes, copies and
 * deletes templates, and runs a three-step file upload. An upload is announced with its checksums,
 * PUT to a storage address and then completed, and only the last step changes the template.
 * Download and storage addresses are answered before the bearer check, which guards the other
 * routes. Templates live inside their spaces, so lookups walk spaces_ and a move is an erase and
 * an append. mutex_ guards the changing state, and the helpers that handle calls expect it to be
 * held.
 */
#include "testing/fake_hub_templates.h"

#include <algorithm>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/json.h"
#include "base/text.h"

namespace pelnor::testing {

namespace {

using Json = nlohmann::json;
using Reply = FakeAccountService::Reply;

constexpr std::string_view kPrefix = "/api/document-templates";

Reply templates_json_reply(int status, const Json& body) { return Reply(status, base::json::write(body)); }
Reply templates_data_reply(const Json& data) { return templates_json_reply(200, Json{{"data", data}}); }
Reply message_reply(int status, std::string message) { return templates_json_reply(status, Json{{"message", message}}); }

Json templates_body_of(const FakeAccountService::Request& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_discarded() ? Json(nullptr) : body;
}

// Gives "" alike for a missing key, a value that is not a string and a body that is not an object,
// so callers need no type checks. contains() comes first because operator[] on a const Json needs
// an existing key.
std::string text_of(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

}  // namespace

// The base address is read once, here, and the download and storage links built later start with
// it.
FakeHubTemplates::FakeHubTemplates(FakeAccountService& service) : base_url_(service.base_url()) {
  service.add_handler([this](const FakeAccountService::Request& r) { return handle(r); });
}

std::string FakeHubTemplates::sha256_hex(const std::string& bytes) { return base::sha256_hex(bytes); }

void FakeHubTemplates::add_space(Space space) {
  std::lock_guard lock(mutex_);
  spaces_.push_back(std::move(space));
}

void FakeHubTemplates::put(const std::string& space_id, Template t) {
  std::lock_guard lock(mutex_);
  // Erasing from every space first lets put replace a template or move it to another space without
  // leaving two entries with one id.
  for (Space& s : spaces_) std::erase_if(s.templates, [&](const Template& x) { return x.id == t.id; });
  for (Space& s : spaces_) {
    if (s.id == space_id) {
      s.templates.push_back(std::move(t));
      return;
    }
  }
}

void FakeHubTemplates::remove(const std::string& template_id) {
  std::lock_guard lock(mutex_);
  for (Space& s : spaces_) std::erase_if(s.templates, [&](const Template& x) { return x.id == template_id; });
}

std::optional<FakeHubTemplates::Template> FakeHubTemplates::find(const std::string& template_id) const {
  std::lock_guard lock(mutex_);
  for (const Space& s : spaces_)
    for (const Template& t : s.templates)
      if (t.id == template_id) return t;
  return std::nullopt;
}

// The caller must hold mutex_. The pointer goes into a space's vector, so an append or erase there
// can leave it dangling; copy what is needed before such a change.
FakeHubTemplates::Template* FakeHubTemplates::find_locked(const std::string& id) {
  for (Space& s : spaces_)
    for (Template& t : s.templates)
      if (t.id == id) return &t;
  return nullptr;
}

void FakeHubTemplates::edit_elsewhere(const std::string& template_id, std::string bytes) {
  std::lock_guard lock(mutex_);
  // An unknown id changes nothing. Starting from 1 and 1, both numbers become 2, so a client that
  // still sends base_version 1 gets 409.
  if (Template* t = find_locked(template_id)) {
    t->bytes = std::move(bytes);
    ++t->version;
    ++t->file_version;
  }
}

void FakeHubTemplates::tamper_download(const std::string& template_id, std::string bytes) {
  std::lock_guard lock(mutex_);
  // Kept apart from Template::bytes, so the checksum in the listing and the served bytes disagree.
  tampered_.emplace_back(template_id, std::move(bytes));
}

void FakeHubTemplates::refuse_chart_defaults(std::string id) {
  std::lock_guard lock(mutex_);
  refused_chart_defaults_.insert(std::move(id));
}

std::vector<std::map<std::string, std::string>> FakeHubTemplates::storage_put_headers() const {
  std::lock_guard lock(mutex_);
  return storage_put_headers_;
}

std::vector<Json> FakeHubTemplates::google_uploads() const {
  std::lock_guard lock(mutex_);
  return google_uploads_;
}

std::vector<std::string> FakeHubTemplates::file_uploads() const {
  std::lock_guard lock(mutex_);
  return file_uploads_;
}

// Takes no lock, because handle already holds mutex_ when it calls this.
Json FakeHubTemplates::spaces_json() const {
  Json data = Json::array();
  for (const Space& s : spaces_) {
    Json templates = Json::array();
    for (const Template& t : s.templates) {
      Json item = {{"id", t.id},           {"kind", t.kind},       {"name", t.name},
                   {"can_edit", t.can_edit}, {"version", t.version}, {"guide_version", t.guide_version}};
      if (t.kind == "pptx") {
        // A template without a file has no "file" key at all, and an unset chart_defaults_id below
        // is left out in the same way, not sent as null.
        if (t.has_file) item["file"] = {{"sha256", base::sha256_hex(t.bytes)}, {"version", t.file_version}};
      } else {
        item["file_id"] = t.file_id;
        item["url"] = t.url;
        if (t.chart_defaults_id) item["chart_defaults_id"] = *t.chart_defaults_id;
      }
      templates.push_back(std::move(item));
    }
    data.push_back({{"type", s.type}, {"id", s.id}, {"name", s.name}, {"can_edit", s.can_edit},
                    {"templates", std::move(templates)}});
  }
  return data;
}

FakeHubTemplates::Space& FakeHubTemplates::space_locked(const std::string& type, const std::string& id) {
  // Only the id is compared; type matters just for a space that has to be made. The append can
  // move the other spaces, so references to them taken earlier must not be used afterwards.
  auto it = std::ranges::find(spaces_, id, &Space::id);
  if (it != spaces_.end()) return *it;
  spaces_.push_back({type, id, id, true, {}});
  return spaces_.back();
}

std::optional<Reply> FakeHubTemplates::handle(const FakeAccountService::Request& request) {
  const std::string& path = request.path;
  const std::string& method = request.method;

  if (path.starts_with("/files/")) {  // a download address: no session, like a signed link
    // 7 is the length of "/files/". For "/files/t1/2" rest is "t1/2" and id is "t1".
    const std::string rest = path.substr(7);
    const std::string id = rest.substr(0, rest.find('/'));
    std::lock_guard lock(mutex_);
    // Replacement bytes come before the real file and ignore the file version in the address. The
    // first entry for an id wins.
    for (const auto& [tid, bytes] : tampered_)
      if (tid == id) return Reply(200, bytes, "application/octet-stream");
    const Template* t = find_locked(id);
    // The whole rest must name the current file version: once that is 2, "t1/1" gets 404, so an
    // address lasts until the next file change.
    if (t == nullptr || rest != id + "/" + std::to_string(t->file_version)) return message_reply(404, "No such file");
    return Reply(200, t->bytes, "application/octet-stream");
  }

  if (path.starts_with("/storage/") && method == "PUT") {  // a storage link: no session either
    std::lock_guard lock(mutex_);
    const auto it = announced_.find(path.substr(9));
    if (it == announced_.end()) return message_reply(404, "No such upload");
    // Nothing is checked at this point: wrong bytes also get 200 and are found out by the complete
    // step. Another PUT before that step replaces them.
    it->second.bytes = request.body;
    storage_put_headers_.push_back(request.headers);
    return Reply(200, "");
  }

  // The added slash keeps out longer path names that merely begin with the prefix.
  if (path != kPrefix && !path.starts_with(std::string(kPrefix) + "/")) return std::nullopt;
  if (!request.header("authorization").value_or("").starts_with("Bearer "))
    return message_reply(401, "Unauthenticated.");

  std::lock_guard lock(mutex_);
  if (path == kPrefix) {
    if (method == "GET") return templates_data_reply(spaces_json());
    if (method != "POST") return message_reply(405, "Method not allowed");
    const Json body = templates_body_of(request);
    if (text_of(body, "kind") == "pptx") {
      const std::string id = text_of(body, "id");
      if (find_locked(id) != nullptr) return message_reply(422, "The id has already been taken.");
      const std::string space_id = body.contains("space") ? text_of(body["space"], "id") : "";
      // This branch makes no space, so an unknown space id is a 404, whereas the Google branch
      // below creates the space it names.
      auto space = std::ranges::find(spaces_, space_id, &Space::id);
      if (space == spaces_.end()) return message_reply(404, "Project not found");
      Template t;
      t.id = id;
      t.name = text_of(body, "name");
      // Starting at 0 instead of the struct's default of 1 means that the first completed upload
      // brings both numbers to 1, if no PATCH came between.
      t.version = 0;
      t.file_version = 0;
      t.has_file = false;
      space->templates.push_back(t);
      return templates_data_reply({{"id", id}});
    }
    // Recorded before the refusal test, so refused uploads appear in the list too. A pptx
    // registration has already returned above and does not.
    google_uploads_.push_back(body);
    const std::string cd = text_of(body, "chart_defaults_id");
    if (!cd.empty() && refused_chart_defaults_.contains(cd)) return message_reply(422, "Unknown chart defaults");
    Template t;
    t.id = text_of(body, "id");
    // One counter serves both "reg-" and "copy-" ids: a first registration followed by a copy
    // gives "reg-1" and "copy-2".
    if (t.id.empty()) t.id = "reg-" + std::to_string(++next_id_);
    t.kind = text_of(body, "kind");
    t.name = text_of(body, "name");
    t.file_id = text_of(body, "file_id");
    t.url = text_of(body, "url");
    if (!cd.empty()) t.chart_defaults_id = cd;
    if (body.contains("space")) {
      Space& space = space_locked(text_of(body["space"], "type"), text_of(body["space"], "id"));
      space.templates.push_back(t);
      return templates_data_reply({{"id", t.id}});
    }
    // The personal space is found by type, not by id, and made on first use. The erase before the
    // append lets a repeated upload with the same id replace the earlier entry.
    auto personal = std::ranges::find(spaces_, std::string("personal"), &Space::type);
    if (personal == spaces_.end()) {
      spaces_.push_back({"personal", "me", "Personal", true, {}});
      personal = spaces_.end() - 1;
    }
    std::erase_if(personal->templates, [&](const Template& x) { return x.id == t.id; });
    personal->templates.push_back(t);
    return templates_data_reply({{"id", t.id}});
  }

  // /api/document-templates/{id}/{file|files|guide}[/{file id}/complete]
  const std::string rest = path.substr(kPrefix.size() + 1);
  // For "t1/files/f1/complete" id is "t1" and what is "files/f1/complete"; for "t1" alone what is
  // empty. Only id is percent-decoded.
  const auto slash = rest.find('/');
  const std::string id = base::percent_decode_lossy(rest.substr(0, slash));
  const std::string what = slash == std::string::npos ? "" : rest.substr(slash + 1);
  Template* t = find_locked(id);
  if (t == nullptr) return message_reply(404, "Template not found");

  if (what.empty() && (method == "PATCH" || method == "DELETE")) {
    if (!t->can_edit) return message_reply(403, "You cannot edit this template.");
    if (method == "DELETE") {
      // From here on t no longer points to this template, so the reply uses the separate id
      // string.
      for (Space& space : spaces_) std::erase_if(space.templates, [&](const Template& x) { return x.id == id; });
      return templates_data_reply({{"id", id}});
    }
    const Json body = templates_body_of(request);
    // With a stored version of 3, a sent 2, -1 or "3" gets 409. Leaving the key out skips the
    // test.
    if (body.contains("version") && (!body["version"].is_number_unsigned() ||
                                     body["version"].get<std::uint64_t>() != t->version))
      return message_reply(409, "This template was changed by someone else.");
    // The edits go to a copy because a move to another space erases the element that t points to.
    // Only version rises; file_version stays, so download addresses keep working.
    Template changed = *t;
    ++changed.version;
    if (body.contains("chart_defaults_id")) {
      // A string sets the id and another value, such as null, clears it. Leaving the key out keeps
      // the old one.
      if (body["chart_defaults_id"].is_string()) {
        changed.chart_defaults_id = body["chart_defaults_id"].get<std::string>();
      } else {
        changed.chart_defaults_id.reset();
      }
    }
    if (body.contains("space")) {
      for (Space& space : spaces_) std::erase_if(space.templates, [&](const Template& x) { return x.id == id; });
      space_locked(text_of(body["space"], "type"), text_of(body["space"], "id")).templates.push_back(changed);
    } else {
      *t = changed;
    }
    return templates_data_reply({{"id", id}});
  }
  if (what == "copy" && method == "POST") {
    const Json body = templates_body_of(request);
    // Copied before the append below, which can move the vector that t points into. Bytes, file
    // version and guide come along, while version restarts at 1 and the copy is editable even when
    // its source is not.
    Template copy = *t;
    copy.id = "copy-" + std::to_string(++next_id_);
    copy.version = 1;
    copy.can_edit = true;
    if (body.contains("name")) copy.name = text_of(body, "name");
    Space* into = nullptr;
    if (body.contains("space")) {
      into = &space_locked(text_of(body["space"], "type"), text_of(body["space"], "id"));
    } else {
      // Some space must match, since find_locked found this id under the same lock, so into is not
      // null after the loop.
      for (Space& space : spaces_)
        if (std::ranges::any_of(space.templates, [&](const Template& x) { return x.id == id; })) into = &space;
    }
    into->templates.push_back(copy);
    return templates_data_reply({{"id", copy.id}});
  }

  // Placed before the kind test because a guide is served for every kind. The file routes after
  // that test are for pptx, and Google templates get 404 there.
  if (what == "guide" && method == "GET") {
    if (!t->guide) return message_reply(404, "This template has no guide");
    return templates_data_reply(*t->guide);
  }
  if (t->kind != "pptx") return message_reply(404, "Not found");
  if (what == "file" && method == "GET") {
    return templates_data_reply({{"download", {{"url", base_url_ + "/files/" + id + "/" + std::to_string(t->file_version)}}},
                       {"sha256", base::sha256_hex(t->bytes)},
                       {"version", t->file_version}});
  }
  if (what == "files" && method == "POST") {
    if (!t->can_edit) return message_reply(403, "You cannot edit this template.");
    const Json body = templates_body_of(request);
    if (!body.is_object()) return message_reply(422, "The checksums are missing.");
    // base_version is compared with the template's version, not its file version, so a PATCH in
    // between also makes it stale.
    if (body.contains("base_version") &&
        (!body["base_version"].is_number_unsigned() || body["base_version"].get<std::uint64_t>() != t->version))
      return message_reply(409, "This template was changed by someone else.");
    const std::string sha = text_of(body, "sha256");
    // The same bytes are already stored, so nothing is announced and no version moves. has_file is
    // tested first because empty bytes have a checksum too.
    if (t->has_file && sha == base::sha256_hex(t->bytes))
      return templates_data_reply({{"file", {{"id", "current-" + id}, {"status", "ready"}, {"version", t->file_version}}},
                         {"current", true}});
    const std::string file_id = "f" + std::to_string(announced_.size() + 1);
    // The template id is kept so that complete can refuse a file id sent under another template.
    // bytes stays unset until the PUT.
    announced_[file_id] = {id, sha, text_of(body, "content_md5"), std::nullopt};
    return templates_data_reply({{"file", {{"id", file_id}, {"status", "pending"}}},
                       {"current", false},
                       {"upload",
                        {{"url", base_url_ + "/storage/" + file_id},
                         {"headers", {{"Content-Type", "application/octet-stream"}, {"x-upload-token", file_id}}}}}});
  }
  if (what.starts_with("files/") && what.ends_with("/complete") && method == "POST") {
    // 6 and 9 are the lengths of "files/" and "/complete". "files/f1/complete" has 17 characters,
    // and 17 - 6 - 9 leaves 2, which is "f1".
    const std::string file_id = what.substr(6, what.size() - 6 - 9);
    const auto it = announced_.find(file_id);
    if (it == announced_.end() || it->second.template_id != id) return message_reply(404, "No such file");
    const Announced& a = it->second;
    // Failure is reported as status "failed" inside a 200 reply. The announcement stays, so the
    // bytes can be PUT again and completed.
    if (!a.bytes || base::sha256_hex(*a.bytes) != a.sha256) {
      return templates_data_reply({{"file", {{"id", file_id}, {"status", "failed"}, {"error", "The file did not arrive whole."}}}});
    }
    // content_md5 is the base64 form of the 16 raw digest bytes, while sha256 is compared as hex
    // text.
    const auto md5 = base::md5(*a.bytes);
    if (base::base64_encode(std::string_view(reinterpret_cast<const char*>(md5.data()), md5.size())) != a.content_md5)
      return templates_data_reply({{"file", {{"id", file_id}, {"status", "failed"}, {"error", "content_md5 does not match"}}}});
    t->bytes = *a.bytes;
    t->has_file = true;
    ++t->version;
    ++t->file_version;
    file_uploads_.push_back(id);
    // This destroys the entry that a refers to, so the bytes had to be copied out before. A
    // repeated complete then finds no entry and gets 404.
    announced_.erase(it);
    return templates_data_reply({{"file",
                        {{"id", file_id}, {"status", "ready"}, {"version", t->file_version}, {"sha256", base::sha256_hex(t->bytes)}}}});
  }
  // What gets here has a known pptx template but no matching route.
  return message_reply(405, "Method not allowed");
}

}  // namespace pelnor::testing

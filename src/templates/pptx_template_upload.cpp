/*
 * Carries a template's bytes to the account service and turns failures into texts for the user.
 * pptx_template_upload goes through optional registration, announcement, storage transfer and
 * polling, in that order, because later steps use the file id and link from the announcement.
 * Errors travel as strings that may begin with an HTTP status, and both pptx_template_upload_error
 * and the sharing sync branch on that prefix. The local file is written only once the service
 * reports the upload ready.
 */
#include "templates/pptx_template_upload.h"

#include <chrono>
#include <string>
#include <vector>

#include "account/hub_request.h"
#include "app/hub_runtime.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "templates/template_store.h"
#include "templates/template_sync_client.h"

namespace pelnor::templates {

namespace json = base::json;
using json::Json;

namespace {

// Longest wait for the service to finish checking a file, measured from the first completion
// request.
constexpr std::chrono::seconds kCheckingLimit{180};
constexpr std::chrono::seconds kPollPause{1};
// Starts with a space because it is appended straight after a full sentence.
constexpr std::string_view kCompress = " Compress its pictures in PowerPoint (File, Compress Pictures) and try again.";

// The id is percent-encoded so that a slash or question mark in it cannot change the route.
std::string template_route(std::string_view id) { return "/api/document-templates/" + base::percent_encode(id); }

// Gives null instead of failing when the path is absent; later lookups on the result then find
// nothing and take their own error or default branch.
Json member_or_null(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = json::find(value, keys);
  return at != nullptr ? *at : Json(nullptr);
}

// The storage link's headers: text members only, in key order (the object keeps keys sorted).
std::vector<std::pair<std::string, std::string>> link_headers(const Json& upload) {
  std::vector<std::pair<std::string, std::string>> out;
  const Json* headers = json::find(upload, {"headers"});
  if (headers == nullptr || !headers->is_object()) return out;
  for (const auto& [key, value] : headers->items())
    if (value.is_string()) out.emplace_back(key, value.get<std::string>());
  return out;
}

}  // namespace

Json template_upload_checksums(std::string_view bytes, std::optional<uint64_t> base_version) {
  const base::Md5Digest md5 = base::md5(bytes);
  // content_md5 is the base64 of the 16 raw digest bytes, the form of a Content-MD5 header, while
  // sha256 is hex text.
  Json out = {{"sha256", base::sha256_hex(bytes)},
              {"size", static_cast<uint64_t>(bytes.size())},
              {"content_md5", base::base64_encode(std::string_view(reinterpret_cast<const char*>(md5.data()), md5.size()))}};
  if (base_version && *base_version != 0) out["base_version"] = *base_version;
  return out;
}

std::string template_size_limit_error(std::optional<uint64_t> size) {
  std::string out = "A template can be at most 100 MB.";
  if (size) {
    constexpr uint64_t mb = 1'048'576;
    // Rounding up keeps the text sensible just over the limit: 104857601 bytes is 100 MB with 1
    // byte left, so it reads 101 MB rather than 100.
    out += " This one is " + std::to_string(*size / mb + (*size % mb != 0 ? 1 : 0)) + " MB.";
  }
  out += kCompress;
  return out;
}

// Only the start of the error is matched for a status. Within 422, "size" is looked for before the
// checksum names, so a message holding both gets the size text.
std::string pptx_template_upload_error(std::string_view error) {
  if (error.starts_with("409"))
    return "A colleague uploaded a newer version of this template first. Hub gets it on the next sync; replace the "
           "file again after that.";
  if (error.starts_with("403")) return "Only the project owner and administrators can add or replace its templates.";
  if (error.starts_with("413")) return template_size_limit_error(std::nullopt);
  if (error.starts_with("422")) {
    if (error.find("size") != std::string_view::npos) return template_size_limit_error(std::nullopt);
    if (error.find("content_md5") != std::string_view::npos || error.find("content md5") != std::string_view::npos)
      return "Halvestrom refused the upload because Hub did not send the file's checksum. Update Hub and try again.";
  }
  return account::hub_error_message(error);
}

base::Result<Json> pptx_template_upload(const platform::AppHandle& app, const TemplateUpload& upload) {
  const std::string route = template_route(upload.id);
  // Registration comes first because the file routes below address the template by its id. An id
  // that is already taken is accepted, so a share that failed after registering can be tried
  // again.
  if (upload.project_id) {
    const Json registration = {{"id", std::string(upload.id)},
                               {"kind", "pptx"},
                               {"name", std::string(upload.name)},
                               {"space", {{"type", "project"}, {"id", *upload.project_id}}}};
    auto registered = account::hub_request(app, "POST", "/api/document-templates", registration, upload.via_agent);
    if (!registered && !(registered.error().starts_with("422") &&
                         registered.error().find("id has already been taken") != std::string::npos))
      return base::fail(registered.error());
  }

  const Json announced = BASE_TRY(account::hub_request(app, "POST", route + "/files",
                                                       template_upload_checksums(upload.bytes, upload.base_version),
                                                       upload.via_agent));
  Json file = member_or_null(announced, {"data", "file"});
  // The service already has these bytes as its current file, so there is nothing to send or wait
  // for.
  if (const Json* current = json::find(announced, {"data", "current"}); current != nullptr && current->is_boolean() &&
                                                                           current->get<bool>())
    return file;
  const Json* file_id = json::find(file, {"id"});
  if (file_id == nullptr || !file_id->is_string()) return base::fail("The server sent no file id.");
  const std::string complete_route = route + "/files/" + base::percent_encode(file_id->get<std::string>()) + "/complete";

  // Without an upload object the transfer is skipped and the completion request follows directly.
  if (const Json* link = json::find(announced, {"data", "upload"}); link != nullptr && link->is_object()) {
    const Json* url = json::find(*link, {"url"});
    if (url == nullptr || !url->is_string()) return base::fail("The server sent no upload link.");
    // The headers from the link are passed on with the bytes, since storage links commonly accept
    // a request only with the headers they were issued for.
    auto sent = storage_link_put(url->get_ref<const std::string&>(), link_headers(*link), upload.bytes);
    if (!sent) return base::fail("Upload failed: " + sent.error());
    if (sent->status < 200 || sent->status > 299)
      return base::fail("Upload failed with HTTP " + std::to_string(sent->status) + ".");
  }

  app::HubRuntime& runtime = app::hub_runtime();
  // The steady clock is used because a change of the system time must not shorten or stretch the
  // wait.
  const base::SteadyTime started = runtime.clock().now();
  for (;;) {
    // The same completion request both reports the transfer as done and serves as the poll. A
    // status other than "failed" or "ready", or none at all, counts as still checking.
    const Json completed = BASE_TRY(account::hub_request(app, "POST", complete_route, std::nullopt, upload.via_agent));
    Json record = member_or_null(completed, {"data", "file"});
    const Json* status = json::find(record, {"status"});
    const std::string state = status != nullptr && status->is_string() ? status->get<std::string>() : "";
    if (state == "failed") {
      const Json* error = json::find(record, {"error"});
      const std::string message =
          error != nullptr && error->is_string() ? error->get<std::string>() : "The server could not use this file.";
      // This refusal arrives inside a successful reply, so it gets the "409 " prefix by hand;
      // callers then treat it like a conflict answered by status.
      if (message.find("changed by someone else") != std::string::npos) return base::fail("409 " + message);
      return base::fail(message);
    }
    if (state == "ready") {
      const auto path = BASE_TRY(pptx_template_file_path(app, upload.id));
      // Writing only now means that a refused file does not replace the local copy. If this write
      // fails, the call reports an error although the service has accepted the file.
      BASE_TRY_VOID(base::write_file_atomic(path, upload.bytes, {.create_parents = true}));
      return record;
    }
    // The limit is tested after a reply, so at least one request is made and a slow one can run
    // past 180 seconds. A sleep that returns false ends the wait early.
    if (runtime.clock().now() - started > kCheckingLimit || !runtime.sleep(kPollPause))
      return base::fail("The server is still checking the file. It will show up after the next sync.");
  }
}

}  // namespace pelnor::templates

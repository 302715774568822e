#include "templates/pptx_template_transfer.h"

#include <filesystem>
#include <system_error>

#include "account/hub_request.h"
#include "app/app_paths.h"
#include "app/http_client.h"
#include "base/clock.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/json.h"
#include "templates/template_store.h"

namespace pelnor::templates {

namespace json = base::json;

namespace {

std::string file_route(std::string_view id) { return "/api/document-templates/" + base::percent_encode(id) + "/file"; }

}  // namespace

base::Result<std::string> pptx_template_download(const platform::AppHandle& app, const SharedPptxTemplate& shared) {
  const json::Json reply = BASE_TRY(account::hub_call(app, "GET", file_route(shared.id)));
  const json::Json* link = base::json::find(reply, {"data", "download", "url"});
  if (!link || !link->is_string()) return base::fail("The server sent no download link.");
  const std::string url = link->get<std::string>();
  // The address comes from outside: only https (or plain http on this machine) is fetched, and
  // never with the session's token.
  if (!app::secure_or_loopback(url)) return base::fail("The server sent no download link.");
  app::HttpRequest request;
  request.url = url;
  request.timeout = app::http_limits().shared_request;
  const app::HttpResponse response = BASE_TRY(app::shared_http_client().send(request));
  if (response.status < 200 || response.status > 299)
    return base::fail("Download failed with HTTP " + std::to_string(response.status) + ".");
  if (base::sha256_hex(response.body) != shared.shared_file.sha256)
    return base::fail("The downloaded file does not match its checksum.");
  return response.body;
}

base::Result<json::Json> pptx_template_upload(const platform::AppHandle& app, std::string_view id,
                                              std::string_view name, std::string_view bytes,
                                              std::optional<uint64_t> version) {
  json::Json body = {{"name", std::string(name)},
                     {"sha256", base::sha256_hex(bytes)},
                     {"content_base64", base::base64_encode(bytes)}};
  body["version"] = version ? json::Json(*version) : json::Json(nullptr);
  json::Json reply = BASE_TRY(account::hub_call(app, "POST", file_route(id), body));
  if (reply.is_object() && reply.contains("data") && reply["data"].is_object()) return std::move(reply["data"]);
  return reply;
}

base::Status pptx_template_conflict_keep_copy(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                              std::string_view local_bytes) {
  const std::string remote = BASE_TRY(pptx_template_download(app, shared));
  const std::filesystem::path file = BASE_TRY(pptx_template_file_path(app, shared.id));
  // A copy kept in the same second as an earlier one takes the next free second, so no
  // unsynced copy ever replaces another.
  int64_t seconds = base::real_clock().unix_ms() / 1000;
  std::filesystem::path copy;
  for (;; ++seconds) {
    copy = file.parent_path() / (shared.id + ".unsynced-" + std::to_string(seconds) + ".pptx");
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) break;
  }
  BASE_TRY_VOID(base::write_file_atomic(copy, local_bytes, {.create_parents = true}));
  BASE_TRY_VOID(base::write_file_atomic(file, remote, {.create_parents = true}));
  BASE_TRY_VOID(pptx_template_store_downloaded(app, shared, remote, copy.string()));
  (void)app.emit("pptx-template-conflict",
                 json::Json{{"id", shared.id}, {"name", shared.name}, {"unsynced_copy", copy.string()}});
  return {};
}

}  // namespace pelnor::templates

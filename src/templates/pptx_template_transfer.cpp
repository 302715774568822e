/*
 * Fetches a shared template's file and settles conflicts. A download takes two steps, asking the
 * account service for a link and then reading from storage, and hands back bytes only after their
 * checksum matched. The conflict path builds on it and orders its writes so that the user's edit
 * is on disk before the shared file takes its place.
 */
#include "templates/pptx_template_transfer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "account/hub_request.h"
#include "app/hub_runtime.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "templates/template_store.h"
#include "templates/template_sync_client.h"

namespace pelnor::templates {

namespace json = base::json;

base::Result<std::string> pptx_template_download(const platform::AppHandle& app, const SharedPptxTemplate& shared) {
  const json::Json reply =
      BASE_TRY(account::hub_call(app, "GET", "/api/document-templates/" + base::percent_encode(shared.id) + "/file"));
  const json::Json* link = json::find(reply, {"data", "download", "url"});
  if (link == nullptr || !link->is_string()) return base::fail("The server sent no download link.");
  auto fetched = storage_link_get(link->get_ref<const std::string&>());
  if (!fetched) return base::fail("Download failed: " + fetched.error());
  if (fetched->status < 200 || fetched->status > 299)
    return base::fail("Download failed with HTTP " + std::to_string(fetched->status) + ".");
  // The checksum comes from the listing, not from the link reply, so a file replaced since the
  // listing is refused too.
  if (base::sha256_hex(fetched->body) != shared.shared_file.sha256)
    return base::fail("The downloaded file does not match its checksum.");
  return std::move(fetched->body);
}

base::Status pptx_template_conflict_keep_copy(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                              std::string_view local_bytes) {
  // A clock set before 1970 would give a negative number, so the name starts from 0 then.
  int64_t seconds = std::max<int64_t>(0, app::hub_runtime().clock().unix_ms() / 1000);
  const std::string remote = BASE_TRY(pptx_template_download(app, shared));
  const std::filesystem::path file = BASE_TRY(pptx_template_file_path(app, shared.id));
  // A copy kept in the same second as an earlier one takes the next free second, so no
  // unsynced copy ever replaces another.
  std::filesystem::path copy;
  // At 1700000000500 ms the name ends in ".unsynced-1700000000.pptx"; if that is taken, 1700000001
  // is tried. symlink_status does not follow links, so a dangling link also counts as taken.
  for (;; ++seconds) {
    copy = file.parent_path() / (shared.id + ".unsynced-" + std::to_string(seconds) + ".pptx");
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) break;
  }
  // This write has to succeed before the next one replaces the template's file, which may hold the
  // only other copy of the edit.
  BASE_TRY_VOID(base::write_file_atomic(copy, local_bytes, {.create_parents = true}));
  BASE_TRY_VOID(base::write_file_atomic(file, remote, {.create_parents = true}));
  // The event goes out after the record is stored, so a listener that reads the store finds the
  // copy's path there.
  BASE_TRY_VOID(pptx_template_store_downloaded(app, shared, remote, copy.string()));
  (void)app.emit("pptx-template-conflict",
                 json::Json{{"id", shared.id}, {"name", shared.name}, {"unsynced_copy", copy.string()}});
  return {};
}

}  // namespace pelnor::templates

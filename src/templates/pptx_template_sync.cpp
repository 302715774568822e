/*
 * Runs the PowerPoint part of a sharing sync, one listed template at a time. sync_one gathers the
 * local file, the stored record and the listed entry, and decide turns their checksums into one
 * action. A successful transfer or refresh ends by storing a record, whose checksum is the base
 * for the next run. That base tells a local edit from a colleague's change, so file and record
 * have to move together.
 */
#include "templates/pptx_template_sync.h"

#include <optional>
#include <string>
#include <vector>

#include "base/crypto.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/log.h"
#include "templates/pptx_template_transfer.h"
#include "templates/pptx_template_upload.h"
#include "templates/shared_file.h"
#include "templates/template_store.h"

namespace pelnor::templates {

namespace {

// Larger template files are not read: such a template fails its sync, so that no download
// replaces a file that could not be compared.
constexpr uint64_t kMaxTemplateBytes = 512ull << 20;

enum class Action { none, refresh, download, upload, conflict };

// With letters for checksums: local A, base A, remote B downloads; with can_edit, local B, base A,
// remote A uploads, and local B, base A, remote C is a conflict. Without can_edit the last two
// download, so the shared file wins. An empty base counts as no base.
Action decide(const std::optional<std::string>& local, const std::optional<std::string>& base,
              const std::string& remote, bool can_edit) {
  if (!local) return remote.empty() ? Action::none : Action::download;
  if (*local == remote) return Action::refresh;
  if (base && !base->empty() && *local != *base && can_edit) return *base == remote ? Action::upload : Action::conflict;
  // An entry with an empty checksum offers nothing to compare a download with, so the local file
  // stays and only the record is refreshed.
  return remote.empty() ? Action::refresh : Action::download;
}

base::Status sync_one(const platform::AppHandle& app, const SharedPptxTemplate& shared) {
  const auto path = BASE_TRY(pptx_template_file_path(app, shared.id));
  // Only a missing file counts as no local file; one that cannot be read whole stops here.
  std::optional<std::string> bytes = BASE_TRY(base::read_file_if_exists(path, kMaxTemplateBytes));

  // An unknown template has no base; a store that cannot be read stops here, before a download
  // could replace a local edit that the store would have told apart.
  std::optional<SharedFile> recorded;
  if (auto found = pptx_template_find(app, shared.id)) {
    recorded = found->shared_file;
  } else if (found.error() != kTemplateNotSaved) {
    return base::fail(found.error());
  }
  // A copy set aside by an earlier conflict stays on the record through refreshes and downloads;
  // storing without it would clear the reference.
  const std::optional<std::string> kept_copy = recorded ? recorded->unsynced_copy : std::nullopt;

  std::optional<std::string> local_sum;
  if (bytes) local_sum = base::sha256_hex(*bytes);
  std::optional<std::string> base_sum;
  if (recorded) base_sum = recorded->sha256;
  const SharedFile& remote = shared.shared_file;

  // decide handles a missing local file first, so refresh, upload and conflict imply that bytes
  // and local_sum hold values.
  switch (decide(local_sum, base_sum, remote.sha256, remote.can_edit)) {
    case Action::none:
      return {};
    case Action::refresh:
      return pptx_template_store_downloaded(app, shared, *bytes, kept_copy);
    case Action::download: {
      const std::string fresh = BASE_TRY(pptx_template_download(app, shared));
      // The file is written before the record: if storing fails, the next run finds local equal to
      // remote and just refreshes.
      BASE_TRY_VOID(base::write_file_atomic(path, fresh, {.create_parents = true}));
      return pptx_template_store_downloaded(app, shared, fresh, kept_copy);
    }
    case Action::upload: {
      TemplateUpload upload;
      upload.id = shared.id;
      upload.name = shared.name;
      upload.bytes = *bytes;
      if (recorded) upload.base_version = recorded->version;
      auto reply = pptx_template_upload(app, upload);
      if (!reply) {
        // Someone else's upload arrived after the spaces were listed, so this ends like a conflict
        // found by checksum.
        if (reply.error().size() > 2 && reply.error().starts_with("409"))
          return pptx_template_conflict_keep_copy(app, shared, *bytes);
        return base::fail(reply.error());
      }
      SharedPptxTemplate uploaded = shared;
      SharedFile& f = uploaded.shared_file;
      // The listed entry still describes the file before this upload. Without the new checksum as
      // base, the next run would see the sent bytes as another local edit.
      f.sha256 = *local_sum;
      f.unsynced_copy.reset();
      f.version = remote.version + 1;
      const base::json::Json* version = base::json::find(*reply, {"version"});
      f.file_version = version != nullptr && version->is_number_unsigned() ? version->get<uint64_t>()
                                                                           : remote.file_version + 1;
      return pptx_template_store_downloaded(app, uploaded, *bytes, std::nullopt);
    }
    case Action::conflict:
      return pptx_template_conflict_keep_copy(app, shared, *bytes);
  }
  return {};
}

}  // namespace

void pptx_templates_sync_step(const platform::AppHandle& app, const base::json::Json& spaces) {
  const std::vector<SharedPptxTemplate> listed = shared_templates_from_json(spaces);
  std::vector<std::string> ids;
  ids.reserve(listed.size());
  for (const auto& shared : listed) {
    // The id is noted before the sync, so a template whose sync fails is still passed to the
    // pruning below as listed.
    ids.push_back(shared.id);
    if (auto done = sync_one(app, shared); !done)
      base::logf("pptx-templates", "could not sync \"{}\": {}", shared.name, done.error());
  }
  if (auto pruned = pptx_templates_prune_shared(app, ids); !pruned)
    base::log("sharing", "PowerPoint templates: " + pruned.error());
}

}  // namespace pelnor::templates

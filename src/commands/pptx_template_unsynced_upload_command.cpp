// The page command that uploads the copy of a shared PowerPoint template that a conflict kept
// aside, as the template's new version. It runs as a task.
#include <filesystem>
#include <system_error>

#include "base/fs.h"
#include "commands/table.h"
#include "sharing/sharing_sync.h"
#include "templates/pptx_template_upload.h"
#include "templates/pptx_templates.h"
#include "templates/template_store.h"
#include "templates/template_sync_client.h"

namespace pelnor::commands {

namespace {

// The kept-aside file, at most 100 MB, made a presentation package.
base::Result<std::string> kept_copy_bytes(const std::string& path) {
  const std::string unreadable = "Hub could not read " + path + ".";
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return base::fail(unreadable);
  if (size > templates::kMaxTemplateFileBytes) return base::fail(templates::template_size_limit_error(size));
  auto bytes = base::read_file_bounded(path, templates::kMaxTemplateFileBytes);
  if (!bytes) return base::fail(unreadable);
  std::string package = BASE_TRY(templates::pptx_set_template_content_type(*bytes)).first;
  if (package.size() > templates::kMaxTemplateFileBytes)
    return base::fail(templates::template_size_limit_error(package.size()));
  return package;
}

base::Result<Json> pptx_templates_upload_unsynced(const platform::AppHandle& app, const std::string& id,
                                                  bool via_agent) {
  const templates::PptxTemplate found = BASE_TRY(templates::pptx_template_find(app, id));
  if (!found.shared_file) return base::fail("This template is not in a project.");
  if (!found.shared_file->unsynced_copy) return base::fail("Hub kept no copy of this template aside.");
  // The store may change meanwhile: each step looks the template up again.
  const templates::PptxTemplate t = BASE_TRY(templates::pptx_template_find(app, id));
  if (t.builtin) return base::fail("Blank is built in. Add your own template to share it.");
  const std::string path = t.shared_file && t.shared_file->unsynced_copy ? *t.shared_file->unsynced_copy
                                                                         : *found.shared_file->unsynced_copy;
  const std::string bytes = BASE_TRY(kept_copy_bytes(path));
  templates::TemplateUpload upload;
  upload.id = t.id;
  upload.name = t.name;
  upload.bytes = bytes;
  upload.base_version = (t.shared_file ? *t.shared_file : *found.shared_file).version;
  upload.via_agent = via_agent;
  auto record = templates::pptx_template_upload(app, upload);
  if (!record) return base::fail(templates::pptx_template_upload_error(record.error()));
  if (auto after = templates::pptx_template_find(app, id); after && after->shared_file && after->shared_file->unsynced_copy) {
    after->shared_file->unsynced_copy.reset();
    BASE_TRY_VOID(templates::pptx_template_upsert(app, std::move(*after)));
  }
  (void)sharing::sharing_sync_and_notify(app);
  return std::move(*record);
}

}  // namespace

void register_pptx_template_unsynced_upload_command(CommandTable& table) {
  table.add("pptx_templates_upload_unsynced", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    const bool via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    return BASE_TRY(pptx_templates_upload_unsynced(call.app(), id, via_agent));
  });
}

}  // namespace pelnor::commands

/*
 * Lets the pages share a stored PowerPoint template and see what can be shared or has gone astray.
 * An upload looks up the stored record, takes the bytes from a file the page named or from Hub's
 * own copy, and passes them to pptx_template_upload; after success the record is updated before a
 * sharing sync runs. The other commands upload nothing: one asks the account service for a
 * template's guide, the other joins the local template list with the spaces from the sharing
 * hooks.
 */
#include "templates/pptx_template_sharing.h"

#include <filesystem>
#include <system_error>

#include "account/hub_request.h"
#include "base/fs.h"
#include "base/text.h"
#include "templates/pptx_template_upload.h"
#include "templates/pptx_templates.h"
#include "templates/template_records.h"
#include "templates/template_sharing_hooks.h"
#include "templates/template_store.h"
#include "templates/template_sync_client.h"

namespace pelnor::templates {

namespace json = base::json;
using json::Json;

namespace {

// The file a page named, at most 100 MB, made a presentation package.
base::Result<std::string> new_file_bytes(const std::string& path) {
  const std::string unreadable = "Hub could not read " + path + ".";
  std::error_code ec;
  // The size is checked before reading, so an oversized file is refused with its actual size in
  // the message and none of it is loaded.
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return base::fail(unreadable);
  if (size > kMaxTemplateFileBytes) return base::fail(template_size_limit_error(size));
  auto bytes = base::read_file_bounded(path, kMaxTemplateFileBytes);
  // An error of 0 is taken as a file over the limit, which can still happen here if it grew after
  // the size check; its size is then unknown, so the text leaves it out.
  if (!bytes) return base::fail(bytes.error() == 0 ? template_size_limit_error(std::nullopt) : unreadable);
  return BASE_TRY(pptx_set_template_content_type(*bytes)).first;
}

base::Result<std::string> own_file_bytes(const platform::AppHandle& app, const PptxTemplate& t) {
  const auto path = BASE_TRY(pptx_template_file_path(app, t.id));
  // One byte over the limit is enough to refuse the file below.
  auto bytes = base::read_file_bounded(path, kMaxTemplateFileBytes + 1);
  if (!bytes) return base::fail("Hub's copy of \"" + t.name + "\" is missing.");
  return std::move(*bytes);
}

base::Result<Json> upload_template(const platform::AppHandle& app, const PptxShareRequest& request) {
  const PptxTemplate t = BASE_TRY(pptx_template_find(app, request.id));
  if (t.builtin) return base::fail("Blank is built in. Add your own template to share it.");
  const std::string bytes = request.path ? BASE_TRY(new_file_bytes(*request.path)) : BASE_TRY(own_file_bytes(app, t));
  if (bytes.size() > kMaxTemplateFileBytes) return base::fail(template_size_limit_error(bytes.size()));
  // TemplateUpload holds views of the id, the name and the bytes, so t and bytes have to outlive
  // the upload call below.
  TemplateUpload upload;
  upload.id = t.id;
  upload.name = t.name;
  upload.bytes = bytes;
  // One of project_id and base_version is set, not both: a first share registers the template, a
  // later one names the shared version it builds on.
  if (!t.shared_file) upload.project_id = request.project_id;
  if (t.shared_file) upload.base_version = t.shared_file->version;
  upload.via_agent = request.via_agent;
  return pptx_template_upload(app, upload);
}

}  // namespace

base::Result<Json> pptx_templates_upload(const platform::AppHandle& app, const PptxShareRequest& request) {
  auto record = upload_template(app, request);
  if (!record) return base::fail(pptx_template_upload_error(record.error()));
  // The record is looked up again because the upload can take minutes and the store may have
  // changed meanwhile. Clearing comes before the sync because sync_one carries a recorded
  // unsynced_copy forward.
  if (auto t = pptx_template_find(app, request.id); t && t->shared_file && t->shared_file->unsynced_copy) {
    t->shared_file->unsynced_copy.reset();
    BASE_TRY_VOID(pptx_template_upsert(app, std::move(*t)));
  }
  template_sharing_hooks().sharing_sync_and_notify(app);
  return std::move(*record);
}

Json guide_orphans_parse(const Json& reply) {
  Json out = Json::array();
  const Json* keys = json::find(reply, {"data", "orphaned_slide_keys"});
  if (keys == nullptr || !keys->is_array()) return out;
  const Json* slides = json::find(reply, {"data", "guide", "slides"});
  // Keys that are not strings are skipped. Keys ["a", 7, "b"] with slides {"a": {"title":
  // "Intro"}} give "a" with "Intro" and "b" with "".
  for (const Json& key : *keys) {
    if (!key.is_string()) continue;
    const std::string& k = key.get_ref<const std::string&>();
    std::string title;
    if (slides != nullptr && slides->is_object()) {
      const auto slide = slides->find(k);
      if (slide != slides->end()) title = json::text_or_empty(*slide, {"title"});
    }
    out.push_back({{"key", k}, {"title", std::move(title)}});
  }
  return out;
}

base::Result<Json> pptx_template_orphans(const platform::AppHandle& app, std::string_view id) {
  const PptxTemplate t = BASE_TRY(pptx_template_find(app, id));
  if (!t.shared_file) return Json::array();
  auto reply = account::hub_call(app, "GET", "/api/document-templates/" + base::percent_encode(t.id) + "/guide");
  if (!reply) return base::fail(account::hub_error_message(reply.error()));
  return guide_orphans_parse(*reply);
}

base::Result<json::OrderedJson> pptx_templates_shareable(const platform::AppHandle& app) {
  json::OrderedJson templates = json::OrderedJson::array();
  for (const PptxTemplate& t : BASE_TRY(pptx_templates_load(app)))
    if (!t.builtin && !t.shared_file) templates.push_back(pptx_template_to_json(t));
  json::OrderedJson projects = json::OrderedJson::array();
  // Writing and parsing again turns a Json into an OrderedJson; a space that does not parse is
  // left out.
  for (const Json& space : template_sharing_hooks().sharing_spaces_list())
    if (auto ordered = json::parse_ordered(json::write(space))) projects.push_back(std::move(*ordered));
  json::OrderedJson out = json::OrderedJson::object();
  out["enabled"] = true;
  out["projects"] = std::move(projects);
  out["templates"] = std::move(templates);
  return out;
}

}  // namespace pelnor::templates

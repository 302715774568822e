/*
 * Converts a PowerPoint template's share state to and from JSON and turns the account service's
 * space listing into template records. The two inputs are treated differently: an error in a
 * stored record fails the whole read, whereas the listing is read leniently, with unusable
 * elements skipped and the rest kept.
 */
#include "templates/shared_file.h"

#include "base/json.h"
#include "templates/origin.h"

namespace pelnor::templates {

namespace json = base::json;

json::OrderedJson shared_file_to_json(const SharedFile& file) {
  json::OrderedJson out = json::OrderedJson::object();
  out["space"] = {{"type", file.space.type}, {"id", file.space.id}, {"name", file.space.name}};
  out["can_edit"] = file.can_edit;
  out["version"] = file.version;
  out["sha256"] = file.sha256;
  out["file_version"] = file.file_version;
  out["guide_version"] = file.guide_version;
  if (file.unsynced_copy) out["unsynced_copy"] = *file.unsynced_copy;
  return out;
}

std::string shared_file_to_text(const SharedFile& file, json::Style style) {
  // Only texts, booleans and integers: writing cannot fail.
  return json::write(shared_file_to_json(file), style);
}

base::Result<SharedFile> json_read(json::Source& in, json::Tag<SharedFile>) {
  // Built on the first call and reused afterwards. The order of the fields is also their position
  // in the array form, so the ones that may be left off have to stay last.
  static const auto record = json::Record<SharedFile>("SharedFile")
                                 .required("space", &SharedFile::space)
                                 .required("can_edit", &SharedFile::can_edit)
                                 .required("version", &SharedFile::version)
                                 .optional("sha256", &SharedFile::sha256, json::Presence::optional_trailing)
                                 .optional("file_version", &SharedFile::file_version, json::Presence::optional_trailing)
                                 .optional("guide_version", &SharedFile::guide_version, json::Presence::optional_trailing)
                                 .optional("unsynced_copy", &SharedFile::unsynced_copy, json::Presence::optional_trailing);
  return record.read(in);
}

base::Result<SharedFile> shared_file_from_text(std::string_view text) {
  auto in = json::text_source(text, {.max_depth = kStoredRecordDepth});
  SharedFile out = BASE_TRY(json_read(*in, json::Tag<SharedFile>{}));
  // The record is returned only if finish() succeeds too; its error discards what was read.
  BASE_TRY_VOID(in->finish());
  return out;
}

bool template_id_valid(std::string_view id) {
  // The id becomes the file name "{id}.pptx", so excluding dots and slashes keeps it a single name
  // within the templates folder; "../a" is refused.
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::vector<SharedPptxTemplate> shared_templates_from_json(const json::Json& spaces) {
  std::vector<SharedPptxTemplate> out;
  if (!spaces.is_array()) return out;
  for (const auto& space_json : spaces) {
    const TemplateSpace space{base::json::text_or_empty(space_json, {"type"}), base::json::text_or_empty(space_json, {"id"}),
                              base::json::text_or_empty(space_json, {"name"})};
    const json::Json* templates = base::json::find(space_json, {"templates"});
    // A space without a list of templates is passed over and the following spaces are still read.
    if (templates == nullptr || !templates->is_array()) continue;
    for (const auto& item : *templates) {
      const json::Json* kind = base::json::find(item, {"kind"});
      // The string test has to come before get_ref, which requires the value to be a string.
      if (kind == nullptr || !kind->is_string() || kind->get_ref<const std::string&>() != "pptx") continue;
      const std::string id = base::json::text_or_empty(item, {"id"});
      if (!template_id_valid(id)) continue;
      SharedPptxTemplate t;
      t.id = id;
      t.name = base::json::text_or_empty(item, {"name"});
      SharedFile& f = t.shared_file;
      f.space = space;
      const json::Json* can_edit = base::json::find(item, {"can_edit"});
      // Anything but a JSON true means no right to edit; the text "true" gives false.
      f.can_edit = can_edit != nullptr && can_edit->is_boolean() && can_edit->get<bool>();
      // Two versions are kept apart: {"version": 7, "file": {"version": 3}} gives version 7 for
      // the template and file_version 3 for its file.
      f.version = base::json::unsigned_or_zero(item, {"version"});
      f.sha256 = base::json::text_or_empty(item, {"file", "sha256"});
      f.file_version = base::json::unsigned_or_zero(item, {"file", "version"});
      f.guide_version = base::json::unsigned_or_zero(item, {"guide_version"});
      // Ids are not compared, so a template listed in two spaces gives two records.
      out.push_back(std::move(t));
    }
  }
  return out;
}

}  // namespace pelnor::templates

/*
 * Reads the catalogue's JSON text into SettingsFile and SettingDef values: read_settings_file
 * names the outer type, and each json_read overload hands the source to a record that ties member
 * names to struct fields.
 */
#include "documents/chart_settings_catalog.h"

namespace pelnor::documents {

// The Tag argument is not read; it selects the overload by type, since C++ cannot overload on the
// return type alone.
base::Result<SettingDef> json_read(base::json::Source& in, base::json::Tag<SettingDef>) {
  using base::json::Presence;
  // Built on the first call and shared by later ones; initialising a function-local static is
  // thread-safe. A new field of SettingDef needs a line here too, or it keeps its default after a
  // read.
  static const auto record = base::json::Record<SettingDef>("SettingDef")
                                 .required("id", &SettingDef::id)
                                 .required("label", &SettingDef::label)
                                 .required("type", &SettingDef::type)
                                 .optional("templatable", &SettingDef::templatable, Presence::optional_trailing)
                                 .optional("min", &SettingDef::min)
                                 .optional("max", &SettingDef::max)
                                 .optional("options", &SettingDef::options)
                                 .optional("aliases", &SettingDef::aliases)
                                 .optional("maxLength", &SettingDef::max_length)
                                 .optional("format", &SettingDef::format, Presence::optional_trailing)
                                 .optional("allowEmpty", &SettingDef::allow_empty, Presence::optional_trailing)
                                 .optional("minItems", &SettingDef::min_items)
                                 .optional("maxItems", &SettingDef::max_items)
                                 .optional("mcp", &SettingDef::mcp, Presence::optional_trailing);
  return record.read(in);
}

base::Result<SettingsFile> json_read(base::json::Source& in, base::json::Tag<SettingsFile>) {
  static const auto record =
      base::json::Record<SettingsFile>("SettingsFile").required("settings", &SettingsFile::settings);
  return record.read(in);
}

base::Result<SettingsFile> read_settings_file(std::string_view text) {
  return base::json::read_text<SettingsFile>(text);
}

}  // namespace pelnor::documents

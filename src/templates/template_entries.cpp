/*
 * Gathers the Google and the shared PowerPoint templates into one entry type, and writes such an
 * entry as JSON.
 */
#include "templates/template_entries.h"

#include "base/json.h"
#include "templates/template_store.h"

namespace pelnor::templates {

namespace {

TemplateEntry google_entry(const GoogleTemplate& t, std::string kind) {
  // Filled by position in the order of TemplateEntry's fields; several neighbours are strings, so
  // a swapped pair would still compile.
  return {t.id, t.name, t.file_id, t.url, t.space, t.guide_version, t.can_edit, std::move(kind)};
}

}  // namespace

std::vector<TemplateEntry> templates_all_kinds(const platform::AppHandle& app) {
  std::vector<TemplateEntry> out;
  if (const auto lists = template_store(app).load()) {
    for (const auto& t : lists->slides) out.push_back(google_entry(t, "slides"));
    for (const auto& t : lists->docs) out.push_back(google_entry(t, "docs"));
  }
  // Loaded separately from the Google lists, so a failure of either load leaves the other's
  // entries in place.
  if (const auto pptx = pptx_templates_load(app)) {
    for (const auto& t : *pptx) {
      if (!t.shared_file) continue;
      const SharedFile& f = *t.shared_file;
      out.push_back({t.id, t.name, t.id, "", f.space, f.guide_version, f.can_edit, "pptx"});
    }
  }
  return out;
}

base::json::Json template_record_json(const TemplateEntry& entry) {
  // Stays null for an unshared template, so the "space" key is present in every record.
  base::json::Json space = nullptr;
  if (entry.space) space = {{"type", entry.space->type}, {"id", entry.space->id}, {"name", entry.space->name}};
  return {{"id", entry.id},
          {"name", entry.name},
          {"kind", entry.kind},
          {"url", entry.url},
          {"file_id", entry.file_id},
          {"space", std::move(space)},
          {"can_edit", entry.can_edit},
          {"guide_version", entry.guide_version}};
}

}  // namespace pelnor::templates

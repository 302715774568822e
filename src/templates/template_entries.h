#pragma once
// Every document template as the guide code sees it: Google Slides, Google Docs and shared
// PowerPoint templates in one list, rebuilt from the template store on every call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "platform/shell/fwd.h"
#include "templates/template_space.h"

namespace pelnor::templates {

struct TemplateEntry {
  std::string id;
  std::string name;
  std::string file_id;  // presentation id, document id, or the PowerPoint template's id again
  std::string url;      // empty for PowerPoint
  std::optional<TemplateSpace> space;  // absent for a template that is not shared
  uint64_t guide_version = 0;          // 0: the template has no guide
  bool can_edit = false;
  std::string kind;  // "slides", "docs" or "pptx"
  bool operator==(const TemplateEntry&) const = default;
};

// Google Slides, then Google Docs templates in store order, then the PowerPoint templates that
// are shared (unshared ones, the built-in Blank among them, are left out). A store that cannot
// be read leaves out what it holds; never fails.
std::vector<TemplateEntry> templates_all_kinds(const platform::AppHandle& app);

// {id, name, kind, url, file_id, space (object or null), can_edit, guide_version}.
base::json::Json template_record_json(const TemplateEntry& entry);

}  // namespace pelnor::templates

#pragma once
// Where a Google template is shared, and its sharing state. The keys of `Shared` stand in the
// template's own object: a template's reader takes them with
// `.flatten(&SlideTemplate::shared, shared_record())`.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_record.h"
#include "templates/template_space.h"

namespace pelnor::templates {

struct Shared {
  std::optional<TemplateSpace> space;
  bool can_edit = true;
  uint64_t version = 0;
  uint64_t guide_version = 0;
  std::optional<std::string> inherited_chart_defaults_id;
  bool operator==(const Shared&) const = default;
};

const base::json::Record<Shared>& shared_record();

}  // namespace pelnor::templates

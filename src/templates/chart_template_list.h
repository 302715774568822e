#pragma once
// The user's chart-defaults sets as the chart template commands answer them.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"

namespace pelnor::templates {

struct ChartTemplate {
  std::string id;
  std::string name;
  bool builtin = false;
  base::json::Json style;  // written as stored
  std::string thumbnail;   // left out of the JSON form when empty
  bool shared = false;
  uint64_t version = 0;
  bool operator==(const ChartTemplate&) const = default;
};

struct ChartTemplatesList {
  std::string default_id;
  std::vector<ChartTemplate> templates;
  bool operator==(const ChartTemplatesList&) const = default;
};

// {"id","name","builtin","style","thumbnail" (when not empty),"shared","version"}
base::json::OrderedJson chart_template_to_json(const ChartTemplate& t);
// {"default_id","templates":[...]}
base::json::OrderedJson chart_templates_list_to_json(const ChartTemplatesList& list);
// Errors name the record "struct ChartTemplate"; style is any JSON value, thumbnail absent: empty.
base::Result<ChartTemplate> json_read(base::json::Source& in, base::json::Tag<ChartTemplate>);

}  // namespace pelnor::templates

/*
 * Converts chart-defaults sets between their C++ form and JSON in both directions.
 * chart_template_to_json builds the entries of the answered list and, through
 * chart_templates_store_text, those of the store file, so a member added to it needs its
 * counterpart in json_read to survive a reload.
 */
#include "templates/chart_template_list.h"

namespace pelnor::templates {

namespace json = base::json;

json::OrderedJson chart_template_to_json(const ChartTemplate& t) {
  json::OrderedJson out = json::OrderedJson::object();
  out["id"] = t.id;
  out["name"] = t.name;
  out["builtin"] = t.builtin;
  // Parsed back through the writer's text so that a stored object keeps its members as stored.
  out["style"] = json::OrderedJson::parse(json::write(t.style));
  // The reader takes the absent member for an empty thumbnail, so a round trip loses nothing.
  if (!t.thumbnail.empty()) out["thumbnail"] = t.thumbnail;
  out["shared"] = t.shared;
  out["version"] = t.version;
  return out;
}

json::OrderedJson chart_templates_list_to_json(const ChartTemplatesList& list) {
  json::OrderedJson out = json::OrderedJson::object();
  out["default_id"] = list.default_id;
  out["templates"] = json::OrderedJson::array();
  for (const ChartTemplate& t : list.templates) out["templates"].push_back(chart_template_to_json(t));
  return out;
}

// Only id and name must be present; other members keep the defaults of the struct. An absent style
// stays a default-constructed value here, and StoreFile::read turns it into an object when it
// normalises the styles.
base::Result<ChartTemplate> json_read(json::Source& in, json::Tag<ChartTemplate>) {
  static const auto record = json::Record<ChartTemplate>("ChartTemplate")
                                 .required("id", &ChartTemplate::id)
                                 .required("name", &ChartTemplate::name)
                                 .optional("builtin", &ChartTemplate::builtin, json::Presence::optional_trailing)
                                 .optional("style", &ChartTemplate::style, json::Presence::optional_trailing)
                                 .optional("thumbnail", &ChartTemplate::thumbnail, json::Presence::optional_trailing)
                                 .optional("shared", &ChartTemplate::shared, json::Presence::optional_trailing)
                                 .optional("version", &ChartTemplate::version, json::Presence::optional_trailing);
  return record.read(in);
}

}  // namespace pelnor::templates

/*
 * Turns template records into JSON and back. Each reader describes its keys once in a static
 * record and reuses it for later reads; each writer builds an ordered object by hand, so a new
 * field has to be added in both places. The two Google kinds share one writer and one conversion,
 * and differ only in the key and member that hold the file id. Their sharing state is written
 * straight into the template's own object, which is where the readers' flatten step looks for it.
 */
#include "templates/template_records.h"

namespace pelnor::templates {

namespace json = base::json;

namespace {

// Adds to the caller's object rather than nesting one, so these keys follow the template's own. An
// unset space or inherited id leaves its key out instead of writing null, while can_edit and the
// two versions are written even at their defaults.
void write_shared(json::OrderedJson& out, const Shared& shared) {
  if (shared.space) out["space"] = {{"type", shared.space->type}, {"id", shared.space->id}, {"name", shared.space->name}};
  out["can_edit"] = shared.can_edit;
  out["version"] = shared.version;
  out["guide_version"] = shared.guide_version;
  if (shared.inherited_chart_defaults_id) out["inherited_chart_defaults_id"] = *shared.inherited_chart_defaults_id;
}

// The file id is passed in apart from the record because its member has a different name in each
// type; file_key is the JSON key it goes under.
template <class T>
json::OrderedJson google_template_to_json(const T& t, std::string_view file_key, const std::string& file_id) {
  json::OrderedJson out = json::OrderedJson::object();
  out["id"] = t.id;
  out["name"] = t.name;
  out["url"] = t.url;
  out[std::string(file_key)] = file_id;
  if (t.chart_defaults_id) out["chart_defaults_id"] = *t.chart_defaults_id;
  write_shared(out, t.shared);
  return out;
}

// The member pointer says which field of T receives the file id, so one body serves both types.
// The kind of the Google template is not carried over: T itself tells it.
template <class T>
T record_of(const GoogleTemplate& g, std::string T::*file_id) {
  T t;
  t.id = g.id;
  t.name = g.name;
  t.url = g.url;
  t.*file_id = g.file_id;
  t.chart_defaults_id = g.chart_defaults_id;
  // Filled by position, so the order must follow the declaration of Shared. version and
  // guide_version have the same type, and swapping them would still compile.
  t.shared = Shared{g.space, g.can_edit, g.version, g.guide_version, g.inherited_chart_defaults_id};
  return t;
}

}  // namespace

base::Result<SlideTemplate> json_read(json::Source& in, json::Tag<SlideTemplate>) {
  // Built on the first call and shared by later ones; C++ makes that first construction happen
  // once even with several threads.
  static const auto record = json::Record<SlideTemplate>("SlideTemplate")
                                 .required("id", &SlideTemplate::id)
                                 .required("name", &SlideTemplate::name)
                                 .required("url", &SlideTemplate::url)
                                 .required("presentation_id", &SlideTemplate::presentation_id)
                                 .optional("chart_defaults_id", &SlideTemplate::chart_defaults_id)
                                 .flatten(&SlideTemplate::shared, shared_record());
  return record.read(in);
}

base::Result<DocTemplate> json_read(json::Source& in, json::Tag<DocTemplate>) {
  static const auto record = json::Record<DocTemplate>("DocTemplate")
                                 .required("id", &DocTemplate::id)
                                 .required("name", &DocTemplate::name)
                                 .required("url", &DocTemplate::url)
                                 .required("document_id", &DocTemplate::document_id)
                                 .optional("chart_defaults_id", &DocTemplate::chart_defaults_id)
                                 .flatten(&DocTemplate::shared, shared_record());
  return record.read(in);
}

json::OrderedJson slide_template_to_json(const SlideTemplate& t) {
  return google_template_to_json(t, "presentation_id", t.presentation_id);
}

json::OrderedJson doc_template_to_json(const DocTemplate& t) {
  return google_template_to_json(t, "document_id", t.document_id);
}

base::Result<PptxTemplate> json_read(json::Source& in, json::Tag<PptxTemplate>) {
  // The four keys that may be missing are declared last, since the array form can leave values out
  // only from its end. A key added later belongs after them and has to be optional too, or records
  // already stored would stop reading.
  static const auto record =
      json::Record<PptxTemplate>("PptxTemplate")
          .required("id", &PptxTemplate::id)
          .required("name", &PptxTemplate::name)
          .required("file_name", &PptxTemplate::file_name)
          .required("slides", &PptxTemplate::slides)
          .optional("builtin", &PptxTemplate::builtin, json::Presence::optional_trailing)
          .optional("colors", &PptxTemplate::colors, json::Presence::optional_trailing)
          .optional("chart_defaults_id", &PptxTemplate::chart_defaults_id, json::Presence::optional_trailing)
          .optional("shared_file", &PptxTemplate::shared_file, json::Presence::optional_trailing);
  return record.read(in);
}

json::OrderedJson pptx_template_to_json(const PptxTemplate& t) {
  json::OrderedJson out = json::OrderedJson::object();
  out["id"] = t.id;
  out["name"] = t.name;
  out["file_name"] = t.file_name;
  out["slides"] = t.slides;
  // builtin and colors are written even when false or empty, unlike the two optional keys further
  // down.
  out["builtin"] = t.builtin;
  // Set to an array before the loop, so a template without colors gives [] and not a missing key.
  out["colors"] = json::OrderedJson::array();
  for (const std::string& c : t.colors) out["colors"].push_back(c);
  if (t.chart_defaults_id) out["chart_defaults_id"] = *t.chart_defaults_id;
  if (t.shared_file) out["shared_file"] = shared_file_to_json(*t.shared_file);
  return out;
}

// The kind of an Office template is neither read here nor written below, so whoever reads a record
// must set it from where the record was kept.
base::Result<OfficeTemplate> json_read(json::Source& in, json::Tag<OfficeTemplate>) {
  static const auto record = json::Record<OfficeTemplate>("OfficeFileTemplate")
                                 .required("id", &OfficeTemplate::id)
                                 .required("name", &OfficeTemplate::name)
                                 .required("file_name", &OfficeTemplate::file_name);
  return record.read(in);
}

json::OrderedJson office_template_to_json(const OfficeTemplate& t) {
  json::OrderedJson out = json::OrderedJson::object();
  out["id"] = t.id;
  out["name"] = t.name;
  out["file_name"] = t.file_name;
  return out;
}

SlideTemplate slide_template_of(const GoogleTemplate& g) { return record_of(g, &SlideTemplate::presentation_id); }
DocTemplate doc_template_of(const GoogleTemplate& g) { return record_of(g, &DocTemplate::document_id); }

}  // namespace pelnor::templates

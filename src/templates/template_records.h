#pragma once
// The JSON forms of the template records that commands answer and the catalogue keeps: compact
// writers with keys in declared order (left-out keys not written at all), and the readers with
// their key recognition (exact, case-sensitive keys; others skipped or handed to `Shared`).
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "templates/template_sharing.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// A Google Slides deck used as a template.
struct SlideTemplate {
  std::string id;
  std::string name;
  std::string url;
  std::string presentation_id;
  std::optional<std::string> chart_defaults_id;
  Shared shared;
  bool operator==(const SlideTemplate&) const = default;
};

// A Google Docs document used as a template.
struct DocTemplate {
  std::string id;
  std::string name;
  std::string url;
  std::string document_id;
  std::optional<std::string> chart_defaults_id;
  Shared shared;
  bool operator==(const DocTemplate&) const = default;
};

// Object form only: the five own keys, every other key handed to `Shared` once the object ends.
base::Result<SlideTemplate> json_read(base::json::Source& in, base::json::Tag<SlideTemplate>);
base::Result<DocTemplate> json_read(base::json::Source& in, base::json::Tag<DocTemplate>);
// id, name, url, presentation_id / document_id, chart_defaults_id (when set), space (when set),
// can_edit, version, guide_version, inherited_chart_defaults_id (when set).
base::json::OrderedJson slide_template_to_json(const SlideTemplate& t);
base::json::OrderedJson doc_template_to_json(const DocTemplate& t);
// The record a Google template is kept and answered as, its file id as presentation_id /
// document_id.
SlideTemplate slide_template_of(const GoogleTemplate& g);
DocTemplate doc_template_of(const GoogleTemplate& g);

// id, name, file_name, slides, builtin, colors, chart_defaults_id (when set), shared_file (when
// set). The reader knows exactly these eight keys; builtin, colors, chart_defaults_id and
// shared_file may be left out (also off the end of the array form).
base::Result<PptxTemplate> json_read(base::json::Source& in, base::json::Tag<PptxTemplate>);
base::json::OrderedJson pptx_template_to_json(const PptxTemplate& t);

// A Word or Excel template: {"id", "name", "file_name"}, all three required and always written.
base::Result<OfficeTemplate> json_read(base::json::Source& in, base::json::Tag<OfficeTemplate>);
base::json::OrderedJson office_template_to_json(const OfficeTemplate& t);

// Arrays of the forms above.
template <class T, class F>
base::json::OrderedJson records_to_json(const std::vector<T>& records, F write) {
  base::json::OrderedJson out = base::json::OrderedJson::array();
  for (const T& r : records) out.push_back(write(r));
  return out;
}

}  // namespace pelnor::templates

#pragma once
// Which chart defaults apply to a document: a document that is itself a template takes the
// template's own (or, for a shared Google template, its inherited) set; any other takes the set
// of the template it was made from, Blank's for a file made from Blank. A Google copy with no
// origin here is asked once for its Drive mark, which is then recorded as its origin. Also the
// setting of a template's chart defaults.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// The four ways a caller names a document; texts are trimmed, blank ones count as absent.
struct DocumentReference {
  std::optional<std::string> presentation_url;
  std::optional<std::string> preview_ref;
  std::optional<std::string> file_path;
  std::optional<std::string> document_url;
};

// The template that the document itself is, when one is: its chart-defaults id (none when it
// has none).
struct TemplateMatch {
  bool matched = false;
  std::optional<std::string> chart_defaults_id;
};

// Own chart defaults when set and not empty, else the inherited ones.
std::optional<std::string> template_chart_defaults_of(const GoogleTemplate& t);
// The matched template's set; without a match, that of the newest origin of this kind and target.
std::optional<std::string> chart_defaults_from_origin(const TemplateLists& store, std::string_view kind,
                                                      std::string_view target, const TemplateMatch& found);
// From the store alone; a set the chart defaults no longer know gives none.
std::optional<std::string> chart_defaults_for_reference(const platform::AppHandle& app, const DocumentReference& ref);
// chart_defaults_for_reference, then for a Google file without an origin its Drive mark
// ("appProperties.halvestromTemplate"), read once with the file's token and recorded.
std::optional<std::string> chart_defaults_resolve(const platform::AppHandle& app, const DocumentReference& ref);

// Sets "blank_chart_defaults_id" for "blank", else the first Google Slides, PowerPoint, then
// Google Docs template with the id; a blank value clears. "That template is no longer saved."
base::Status template_set_chart_defaults(TemplateLists& store, std::string_view id,
                                         const std::optional<std::string>& value);

// Command `chart_defaults_for_file`.
std::optional<std::string> chart_defaults_for_file(const platform::AppHandle& app, std::string_view preview_ref);
// Command `presentation_template_set_chart_defaults`: the set must exist; a shared Google
// template is changed on the account service (after the edit check), anything else in the store.
base::Status presentation_template_set_chart_defaults(const platform::AppHandle& app, std::string_view id,
                                                      const std::optional<std::string>& chart_defaults_id);

}  // namespace pelnor::templates

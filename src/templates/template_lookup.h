#pragma once
// A Google template named in words by an assistant: its id, its name, or "Space / Name" when
// one name is saved in several spaces; the request's project breaks ties. What matches nothing
// or several templates is answered with a message that says what to pass instead.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// Both trimmed of Unicode white space, then equal with ASCII letters folded.
bool template_names_equal(std::string_view a, std::string_view b);
// "{label} / {name}" for a template with a space, else the name alone.
std::string template_space_qualified_name(const std::optional<TemplateSpace>& space, std::string_view name);

// The template the text names among `list` (by id, then name, then "Space / Name"), none, or
// the message "More than one template is called "{}": {}. Pass the one you mean.".
base::Result<std::optional<GoogleTemplate>> google_template_lookup(const std::vector<GoogleTemplate>& list,
                                                                   std::string_view text,
                                                                   const std::optional<std::string>& project_id);
// A Google Slides template, or a message saying what the text names instead (the text quoted
// as passed). Errors: the store path's too.
base::Result<GoogleTemplate> slide_template_resolve(const platform::AppHandle& app, std::string_view text,
                                                    const std::optional<std::string>& project_id);
// The same among the Google Docs templates.
base::Result<GoogleTemplate> doc_template_resolve(const platform::AppHandle& app, std::string_view text,
                                                  const std::optional<std::string>& project_id);
// Whether the text names a Google Docs template rather than a Google Slides one (false without
// a store).
bool template_names_google_doc(const platform::AppHandle& app, std::string_view text,
                               const std::optional<std::string>& project_id);

}  // namespace pelnor::templates

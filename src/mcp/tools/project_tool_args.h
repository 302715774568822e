#pragma once
// What the project, office, workspace and file tools share on their way to the Hub's editor:
// the arguments a project tool forwards, the project a call names, a path placed inside that
// project, the editor's request body, a Google deck's tool listing and the checks of Google
// references.
//
// Paths follow this machine's rules: absolute means a leading "/", and "~" is passed on
// unexpanded (the Hub's editor refuses a path that is not absolute).
//
// Other names of these helpers in older notes: json_parse_text is `project_relative_path`,
// tool_file_tool_args is `file_editor_request_body`, tool_project_arg is
// `tool_args_without_project`, tool_file_call_office is `gslides_deck_tool_listing`.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::mcp::tools {

// A leading "/".
bool path_is_absolute(std::string_view path);

// The call's arguments without "project"; null gives {}, other non-objects are copied.
base::json::Json tool_args_without_project(const base::json::Json& arguments);

// The folder of the project the call names (`project` trimmed; blank counts as none): an
// absolute path or one beginning "~" is the folder itself; a name is looked up in the reply of
// /mcp/file/projects; without a name the only project, else the only open one. Errors end with
// the listing of the Hub's projects.
base::Result<std::string> tool_resolve_project(const base::json::Json& projects_reply,
                                               std::optional<std::string_view> project);

// `path` (trimmed) placed inside `folder` as written, when it is made of names: split at "/",
// no leading "/", no leading "." component and no ".." anywhere. Else
// "<path>: give an absolute path, or a path inside the project as list_files shows it.".
base::Result<std::string> project_relative_path(std::string_view folder, std::string_view path);

// {"action", "args", "file_path"} plus "tool" when given and "template" when the call's
// "template" is a string.
base::json::Json file_editor_request_body(std::string_view file_path, const base::json::Json& call_arguments,
                                          std::string_view action, std::optional<std::string_view> tool,
                                          base::json::Json args);

// The editing tools a Google Slides deck offers to file tools, as indented JSON:
// {"instructions", "kind": "gslides", "presentation_url", "run_with", "tools"}.
std::string gslides_deck_tool_listing(std::string_view presentation_url);
// The same from a given editor profile ({"instructions": [texts], "tools": [{"function"}]}).
std::string gslides_deck_tool_listing(std::string_view presentation_url, const base::json::Json& profile);

// An id passes through; a failure becomes "<text> is not a Google Slides deck.".
base::Result<std::string> not_a_google_ref_error(base::Result<std::string> outcome, std::string_view text);

// Whether an edit of the list names a chart in a Google deck ("gslides:" once trimmed).
bool has_gslides_chart_ref(const base::json::Json& edits);

}  // namespace pelnor::mcp::tools

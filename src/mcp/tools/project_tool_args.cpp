/*
 * Prepares what a project or file tool sends to the Hub's editor and words some of what comes
 * back, working on JSON and text alone without sending a request. A call's project is first
 * resolved to a folder, a relative path is then placed under that folder, and the result can serve
 * as the file path of a request body. Input of an unexpected JSON type is mostly treated as
 * absent, while a project or path that cannot be settled comes back as a failed Result whose text
 * tells the caller what to pass instead.
 */
#include "mcp/tools/project_tool_args.h"

#include "base/text.h"
#include "mcp/arg_schema.h"
#include "mcp/catalogue/schemas.h"
#include "mcp/project_lookup.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// The result refers into `reply` or to the shared empty array, so it must not be used after
// `reply` is gone. A reply of the wrong shape reads as having no projects.
const Json& projects_of(const Json& reply) {
  static const Json empty = Json::array();
  if (!reply.is_object()) return empty;
  auto it = reply.find("projects");
  return it != reply.end() && it->is_array() ? *it : empty;
}

std::string folder_of(const Json& project) {
  if (!project.is_object()) return {};
  auto it = project.find("folder");
  return it != project.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_open(const Json& project) {
  if (!project.is_object()) return false;
  auto it = project.find("open");
  return it != project.end() && it->is_boolean() && it->get<bool>();
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, since an empty pattern matches at each position and
  // the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

bool path_is_absolute(std::string_view path) { return path.starts_with('/'); }

Json tool_args_without_project(const Json& arguments) {
  if (arguments.is_null()) return Json::object();
  Json out = arguments;
  // Erasing by key is valid only on an object, so arrays and scalars go back as they came.
  if (out.is_object()) out.erase("project");
  return out;
}

base::Result<std::string> tool_resolve_project(const Json& projects_reply, std::optional<std::string_view> project) {
  const std::string_view name = project ? base::trim(*project) : std::string_view();
  const Json& projects = projects_of(projects_reply);
  if (!name.empty()) {
    if (path_is_absolute(name) || name.starts_with('~')) return std::string(name);
    return project_find_by_name(projects_reply, name);
  }
  // A sole project is taken whether or not it is open.
  if (projects.size() == 1) return folder_of(projects.front());
  const Json* only_open = nullptr;
  std::size_t open = 0;
  // The loop counts on past the first open project because two open ones are ambiguous: with one
  // of three open its folder is returned, with two the call fails and lists the projects.
  for (const Json& p : projects) {
    if (is_open(p)) {
      ++open;
      only_open = &p;
    }
  }
  if (open == 1) return folder_of(*only_open);
  return base::fail(
      "project is required (`project`, or `folder` for create_presentation): name the project or pass its folder. " +
      project_listing_text(projects));
}

base::Result<std::string> project_relative_path(std::string_view folder, std::string_view path) {
  const std::string_view trimmed = base::trim(path);
  bool placeable = !trimmed.empty() && !path_is_absolute(trimmed);
  // Whole components are compared, so "a/../b" and "./a" are refused while "..a" and "a/./b" pass.
  // For "a/", `start` reaches 2, equal to the size, and the empty last component is visited before
  // the loop ends.
  for (std::size_t start = 0, index = 0; placeable && start <= trimmed.size(); ++index) {
    std::size_t end = trimmed.find('/', start);
    if (end == std::string_view::npos) end = trimmed.size();
    const std::string_view part = trimmed.substr(start, end - start);
    if (part == ".." || (index == 0 && part == ".")) placeable = false;
    start = end + 1;
  }
  if (!placeable) {
    return base::fail(std::string(path) + ": give an absolute path, or a path inside the project as list_files shows it.");
  }
  std::string out(folder);
  // Both "/p" and "/p/" with "a/b" give "/p/a/b".
  if (!out.ends_with('/')) out += '/';
  out += trimmed;
  return out;
}

Json file_editor_request_body(std::string_view file_path, const Json& call_arguments, std::string_view action,
                              std::optional<std::string_view> tool, Json args) {
  Json body = Json::object();
  body["action"] = std::string(action);
  body["file_path"] = std::string(file_path);
  body["args"] = std::move(args);
  if (tool) body["tool"] = std::string(*tool);
  if (call_arguments.is_object()) {
    // The template is read from the call itself, not from `args`, and lands beside "args" in the
    // body.
    auto it = call_arguments.find("template");
    if (it != call_arguments.end() && it->is_string()) body["template"] = *it;
  }
  return body;
}

std::string gslides_deck_tool_listing(std::string_view presentation_url) {
  return gslides_deck_tool_listing(presentation_url, catalogue::gslides_editor_profile());
}

std::string gslides_deck_tool_listing(std::string_view presentation_url, const Json& profile) {
  std::string instructions;
  // A flag, not a test for empty text, decides on the separator, so an empty first line still
  // counts: "" and "a" give "\na".
  bool first = true;
  if (const Json* lines = base::json::find(profile, {"instructions"}); lines && lines->is_array()) {
    for (const Json& line : *lines) {
      if (!line.is_string()) continue;
      if (!first) instructions += '\n';
      instructions += replace_all(line.get<std::string>(), "{file_name}", presentation_url);
      first = false;
    }
  }
  Json tools = Json::array();
  if (const Json* entries = base::json::find(profile, {"tools"}); entries && entries->is_array()) {
    for (const Json& entry : *entries) {
      const Json* function = entry.is_object() ? base::json::find(entry, {"function"}) : nullptr;
      // An entry without "function" becomes null, which keeps the list as long as the profile's.
      tools.push_back(function ? *function : Json());
    }
  }
  Json listing = Json::object();
  listing["instructions"] = std::move(instructions);
  listing["kind"] = "gslides";
  listing["presentation_url"] = std::string(presentation_url);
  listing["run_with"] = "file_call { presentation_url, tool, args }";
  listing["tools"] = std::move(tools);
  return base::json::write(listing, base::json::Style::pretty);
}

base::Result<std::string> not_a_google_ref_error(base::Result<std::string> outcome, std::string_view text) {
  if (outcome) return outcome;
  // The failure's own reason is dropped and replaced by this sentence.
  return base::fail(arg_echo(text) + " is not a Google Slides deck.");
}

bool has_gslides_chart_ref(const Json& edits) {
  if (!edits.is_array()) return false;
  for (const Json& edit : edits) {
    if (!edit.is_object()) continue;
    auto it = edit.find("chart_ref");
    if (it != edit.end() && it->is_string() && base::trim(it->get_ref<const std::string&>()).starts_with("gslides:")) {
      return true;
    }
  }
  return false;
}

}  // namespace pelnor::mcp::tools

#pragma once
// The tools/list answer and the one form in which every MCP tool is described: name, title,
// description, input schema and behaviour hints. The full list (catalogue, then the project,
// office and workspace tools) is built once from the built-in documents; a test list standing
// in for the catalogue is completed afresh on every call.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "documents/chart_settings_catalog.h"

namespace pelnor::mcp::catalogue {

// "export_chart_png" gives "Export Chart PNG"; pieces "cagr", "png", "svg" are upper-cased,
// others get their first character's full upper-case mapping.
std::string tool_title_from_name(std::string_view name);

bool project_tool_is_read_only(std::string_view name);

base::json::Json mcp_push_tool(std::string name, std::string description, base::json::Json input_schema);

// The chart, presentation and file tools' descriptors, in catalogue order, built anew on every
// call; tests may put a list of their own in its place.
base::json::Json mcp_tool_catalogue();
void mcp_set_tool_catalogue_for_tests(std::optional<base::json::Json> descriptors);

// Adds the chart-settings limits to the schemas of the list, in place: those of the built-in
// chart-settings catalogue, or of the given settings.
void tool_schemas_apply_settings(base::json::Json& list);
void tool_schemas_apply_settings(base::json::Json& list, const documents::SettingsFile& settings);

base::json::Json mcp_all_tools();
base::json::Json mcp_tools_list();
std::optional<base::json::Json> mcp_tool_input_schema(std::string_view name);

// Membership of the project-tools groups "tools", "office_tools", "workspace_tools".
bool tool_names_project(std::string_view name);
bool tool_names_office(std::string_view name);
bool tool_names_workspace(std::string_view name);

// The schema of the shared "project" argument.
base::json::Json project_property_schema();

std::vector<std::string> tool_function_names(const base::json::Json& entries);
std::vector<std::pair<std::string, std::vector<std::string>>> editor_tool_names_by_kind(
    const base::json::Json& editor_tools);

}  // namespace pelnor::mcp::catalogue

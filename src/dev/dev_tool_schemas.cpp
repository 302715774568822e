#include "dev/dev_tool_schemas.h"

#include <string>

#include "base/json.h"

namespace pelnor::dev {

namespace {

using base::json::OrderedJson;

OrderedJson object_schema(OrderedJson properties, std::initializer_list<std::string_view> required) {
  OrderedJson schema = OrderedJson::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  OrderedJson names = OrderedJson::array();
  for (std::string_view name : required) names.push_back(std::string(name));
  schema["required"] = std::move(names);
  schema["additionalProperties"] = false;
  return schema;
}

OrderedJson integer_property(std::optional<int> maximum, std::string_view description) {
  OrderedJson p = OrderedJson::object();
  p["type"] = "integer";
  p["minimum"] = 1;
  if (maximum) p["maximum"] = *maximum;
  p["description"] = std::string(description);
  return p;
}

OrderedJson text_property(bool non_empty, std::string_view description) {
  OrderedJson p = OrderedJson::object();
  p["type"] = "string";
  if (non_empty) p["minLength"] = 1;
  p["description"] = std::string(description);
  return p;
}

}  // namespace

OrderedJson dev_tool_path_property(std::string_view thing) {
  OrderedJson p = OrderedJson::object();
  p["type"] = "string";
  p["description"] = "Absolute path of the " + std::string(thing) + ", inside a Hub workspace folder.";
  return p;
}

OrderedJson dev_tool_entry(std::string_view name, std::string_view description, OrderedJson input_schema) {
  const bool read_only = name == "list_dir" || name == "read_file" || name == "search_files";
  const bool destructive = name == "write_file" || name == "edit_file" || name == "run_shell";
  OrderedJson entry = OrderedJson::object();
  entry["name"] = std::string(name);
  entry["description"] = std::string(description);
  entry["inputSchema"] = std::move(input_schema);
  entry["annotations"] = OrderedJson{{"readOnlyHint", read_only}, {"destructiveHint", destructive}, {"openWorldHint", false}};
  return entry;
}

OrderedJson dev_tool_schemas() {
  OrderedJson tools = OrderedJson::array();

  OrderedJson list_props = OrderedJson::object();
  list_props["path"] = dev_tool_path_property("folder");
  list_props["depth"] = integer_property(6, "Levels to list. Default 2.");
  tools.push_back(dev_tool_entry("list_dir",
                                 "Dev toolset. List a folder's files and subfolders (subfolders end in /), with file sizes, "
                                 "up to `depth` levels. Skips .git, node_modules, target, dist, build.",
                                 object_schema(std::move(list_props), {"path"})));

  OrderedJson read_props = OrderedJson::object();
  read_props["path"] = dev_tool_path_property("file");
  read_props["from"] = integer_property(std::nullopt, "First line, 1-based. Default 1.");
  read_props["to"] = integer_property(std::nullopt, "Last line, inclusive.");
  tools.push_back(dev_tool_entry("read_file",
                                 "Dev toolset. Read a text file as numbered lines (\"12| text\"). Read the part you need with "
                                 "from/to on long files; at most 2000 lines per call.",
                                 object_schema(std::move(read_props), {"path"})));

  OrderedJson search_props = OrderedJson::object();
  search_props["pattern"] = text_property(
      true, "Regular expression in RE2 syntax (no backreferences or lookaround), e.g. \"chart title\" or \"width|height\".");
  search_props["path"] = dev_tool_path_property("folder to search");
  search_props["glob"] = text_property(false, "Only files whose name matches, e.g. \"*.ts\" or \"*.test.js\".");
  tools.push_back(dev_tool_entry("search_files",
                                 "Dev toolset. Search text files under a folder for a regular expression. Returns "
                                 "\"file:line: text\" matches, at most 200.",
                                 object_schema(std::move(search_props), {"pattern", "path"})));

  OrderedJson write_props = OrderedJson::object();
  write_props["path"] = dev_tool_path_property("file");
  write_props["content"] = text_property(false, "The complete new content.");
  tools.push_back(dev_tool_entry("write_file",
                                 "Dev toolset. Write a whole file, creating it (and missing folders) or replacing it. Prefer "
                                 "edit_file for changes to an existing file.",
                                 object_schema(std::move(write_props), {"path", "content"})));

  OrderedJson edit_props = OrderedJson::object();
  edit_props["path"] = dev_tool_path_property("file");
  edit_props["old"] = text_property(true, "Exact text to replace, including whitespace.");
  edit_props["new"] = text_property(false, "Replacement text.");
  edit_props["all"] = OrderedJson{{"type", "boolean"}, {"description", "Replace every occurrence. Default false."}};
  tools.push_back(dev_tool_entry("edit_file",
                                 "Dev toolset. Replace an exact piece of text in a file. `old` must occur exactly once "
                                 "(include surrounding lines to make it unique), or pass all: true to replace every "
                                 "occurrence. Fails when `old` is not found.",
                                 object_schema(std::move(edit_props), {"path", "old", "new"})));

  OrderedJson shell_props = OrderedJson::object();
  shell_props["command"] = text_property(true, "Shell command, e.g. \"npm test\" or \"node --test\".");
  shell_props["cwd"] = dev_tool_path_property("folder to run in");
  OrderedJson timeout = OrderedJson::object();
  timeout["type"] = "integer";
  timeout["minimum"] = 1;
  timeout["maximum"] = 600;
  timeout["description"] = "Seconds before the command is stopped. Default 120.";
  shell_props["timeout_s"] = std::move(timeout);
  tools.push_back(dev_tool_entry("run_shell",
                                 "Dev toolset. Run a shell command in a folder and wait for it. Returns the exit code, the "
                                 "combined output (long output keeps its start and end) and the duration. Default timeout "
                                 "120 s, at most 600 s; the command and everything it started is stopped then. Do not start "
                                 "servers or other long-running processes.",
                                 object_schema(std::move(shell_props), {"command", "cwd"})));
  return tools;
}

std::optional<OrderedJson> dev_tool_input_schema(std::string_view name) {
  for (const OrderedJson& tool : dev_tool_schemas()) {
    if (tool["name"].get_ref<const std::string&>() == name) return tool["inputSchema"];
  }
  return std::nullopt;
}

}  // namespace pelnor::dev

/*
 * Builds the MCP tool descriptors and serves them in two forms: the full list, from which
 * mcp_tool_input_schema hands out schemas, and the trimmed list that answers tools/list.
 * build_tool_catalogue supplies the first part, complete_tool_list appends the groups of the
 * built-in project document through mcp_push_tool, and the settings pass then writes limits into
 * the finished schemas. Behaviour hints come from fixed name arrays plus membership of the "tools"
 * group. The mutable shared state is the test override, guarded by a mutex and copied out before
 * use; the built-in list is cached and shared, so callers work on copies.
 */
#include "mcp/catalogue/tool_list.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/json_member.h"
#include "base/text.h"
#include "mcp/build_texts.h"
#include "documents/builtin_docs.h"
#include "documents/chart_settings_catalog.h"
#include "mcp/catalogue/catalogue.h"
#include "mcp/catalogue/tool_table.h"

namespace pelnor::mcp::catalogue {

namespace {

using base::json::Json;

// Names that get readOnlyHint, which also makes idempotentHint true. A project tool that only
// reads has to stand here and in kProjectReadOnly: with this entry alone, a member of the "tools"
// group would come out both read-only and destructive.
constexpr std::array<std::string_view, 28> kReadOnly = {
    "check_chart",       "describe_chart_types", "explain_label_placement", "file_tools",
    "find_in_markdown",  "get_active_chart",     "get_chart_data",          "get_chart_layout",
    "get_chart_state",   "get_project_context",  "get_project_settings",    "get_recipe",
    "inspect_presentation", "list_charts",       "list_colleagues",         "list_files",
    "list_open_presentations", "list_projects",  "list_templates",          "list_templates_outside_project",
    "open_presentation_preview", "read_csv",     "read_example_deck",       "read_markdown",
    "read_template_guide", "render_chart_preview", "show_project_page",     "wait_for_chart_ready",
};

// A name belongs here or in kReadOnly, not in both, since mcp_push_tool works out the two hints
// separately and would set both.
constexpr std::array<std::string_view, 16> kDestructive = {
    "apply_chart_ops",   "apply_house_style", "close_chart",         "configure_axes",
    "edit_chart",        "file_call",         "format_numbers",      "manage_annotations",
    "manage_axis_breaks", "manage_text_boxes", "set_chart_data",     "set_chart_furniture",
    "set_layout",        "setup_chart_type",  "style_series",        "update_presentation",
};

// Each of these also stands in kDestructive, so its descriptor says destructive and idempotent
// together. Names in kReadOnly need no entry here.
constexpr std::array<std::string_view, 8> kIdempotent = {
    "apply_house_style", "configure_axes",   "format_numbers", "set_chart_data",
    "set_chart_furniture", "set_layout",     "setup_chart_type", "style_series",
};

// Clears the destructive hint for project tools. A name in the document's "tools" group that is
// absent here counts as changing something, so a newly added project tool is destructive until it
// is listed.
constexpr std::array<std::string_view, 12> kProjectReadOnly = {
    "read_csv",          "list_files",         "read_markdown",       "list_templates",
    "list_colleagues",   "find_in_markdown",   "read_example_deck",   "show_project_page",
    "read_template_guide", "get_project_context", "get_project_settings", "list_templates_outside_project",
};

template <std::size_t N>
bool tool_list_listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A missing or non-array group has no members, and entries that are not objects with a string
// "name" are passed over, so an odd document gives false and not an exception.
bool in_group(std::string_view group, std::string_view name) {
  const Json& doc = documents::builtin_project_tools();
  auto it = doc.find(group);
  if (it == doc.end() || !it->is_array()) return false;
  for (const Json& entry : *it) {
    if (!entry.is_object()) continue;
    auto n = entry.find("name");
    if (n != entry.end() && n->is_string() && n->get_ref<const std::string&>() == name) return true;
  }
  return false;
}

std::mutex g_catalogue_mutex;
// Empty while the built-in catalogue is in force. It is read and written under g_catalogue_mutex,
// and readers take a copy, so a list handed out earlier does not change when a test sets another
// one.
std::optional<Json> g_catalogue_override;

// Writes one setting's limits into target as JSON Schema keywords, replacing a keyword that is
// already there and leaving the other members alone. A limit the setting does not give is not
// written, and a type not handled here changes nothing. The caller has checked that target is an
// object, which the assignments need.
void apply_setting(Json& target, const documents::SettingDef& def) {
  if (def.type == "enum") {
    Json values = Json::array();
    if (def.options) {
      for (const auto& o : *def.options) values.push_back(o);
    }
    if (def.aliases) {
      std::vector<std::string> names;
      for (const auto& [alias, _] : *def.aliases) names.push_back(alias);
      // Aliases follow the options in byte order, whatever order their container yields: options
      // "left", "right" with aliases "r" and "l" give ["left", "right", "l", "r"].
      std::sort(names.begin(), names.end());
      for (auto& n : names) values.push_back(std::move(n));
    }
    target["enum"] = std::move(values);
  } else if (def.type == "string") {
    // With format "color" the pattern takes the place of a length limit and max_length is not
    // looked at. It accepts "transparent", "1A2b3C" and "#1A2b3C", but not the short "#abc".
    if (def.format && *def.format == "color") {
      target["pattern"] = "^(transparent|#?[0-9a-fA-F]{6})$";
    } else if (def.max_length) {
      target["maxLength"] = *def.max_length;
    }
  } else if (def.type == "integer") {
    if (def.min) target["minimum"] = *def.min;
    if (def.max) target["maximum"] = *def.max;
  } else if (def.type == "colorList") {
    if (def.min_items) target["minItems"] = *def.min_items;
    if (def.max_items) target["maxItems"] = *def.max_items;
    // Replaces the whole items schema. Unlike a single colour, a list entry cannot be
    // "transparent".
    target["items"] = Json{{"type", "string"}, {"pattern", "^#?[0-9a-fA-F]{6}$"}};
  }
}

}  // namespace

// Splits at underscores and puts one space for each of them, so "a__b" gives "A" and "B" two
// spaces apart, and an empty name gives an empty title.
std::string tool_title_from_name(std::string_view name) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('_', start);
    const std::string_view piece = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (start > 0) out += ' ';
    if (piece == "cagr" || piece == "png" || piece == "svg") {
      out += base::ascii_upper(piece);
    } else if (!piece.empty()) {
      // The byte length of the piece's first character; cutting there keeps a multi-byte letter
      // whole for to_upper.
      const std::size_t first = base::scalar_byte_offset(piece, 1);
      out += base::to_upper(piece.substr(0, first));
      out += piece.substr(first);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

bool project_tool_is_read_only(std::string_view name) { return tool_list_listed(kProjectReadOnly, name); }

// Derives the title and hints from the name alone. "set_chart_data" gets readOnlyHint false,
// destructiveHint true and idempotentHint true; a name found in none of the arrays and outside the
// "tools" group gets false for all three.
Json mcp_push_tool(std::string name, std::string description, Json input_schema) {
  const bool read_only = tool_list_listed(kReadOnly, name);
  const bool destructive =
      tool_list_listed(kDestructive, name) || (tool_names_project(name) && !project_tool_is_read_only(name));
  const bool idempotent = read_only || tool_list_listed(kIdempotent, name);
  std::string title = tool_title_from_name(name);
  Json annotations{{"title", title},
                   {"readOnlyHint", read_only},
                   {"destructiveHint", destructive},
                   {"idempotentHint", idempotent},
                   {"openWorldHint", false}};
  Json out = Json::object();
  // name and title are given up only here, after the hints were derived from the one and
  // annotations copied the other.
  out["name"] = std::move(name);
  out["title"] = std::move(title);
  out["description"] = std::move(description);
  out["inputSchema"] = std::move(input_schema);
  out["annotations"] = std::move(annotations);
  return out;
}

Json mcp_tool_catalogue() {
  std::lock_guard l(g_catalogue_mutex);
  if (g_catalogue_override) return *g_catalogue_override;
  // Runs with the mutex held. The mutex is not recursive, so the builder must not come back to a
  // function that locks it.
  return build_tool_catalogue();
}

void mcp_set_tool_catalogue_for_tests(std::optional<Json> descriptors) {
  std::lock_guard l(g_catalogue_mutex);
  g_catalogue_override = std::move(descriptors);
}

void tool_schemas_apply_settings(Json& list) { tool_schemas_apply_settings(list, documents::chart_settings_policy()); }

// A setting names the places it governs as "tool:/pointer", split at the first colon:
// "set_layout:/properties/x" means /properties/x inside the inputSchema of set_layout. A location
// that leads to no tool, schema or object is skipped without an error, so a stale one simply has
// no effect. When two settings write the same keyword at one place, the later one wins.
void tool_schemas_apply_settings(Json& list, const documents::SettingsFile& settings) {
  if (!list.is_array() || list.empty()) return;
  for (const documents::SettingDef& def : settings.settings) {
    for (const std::string& location : def.mcp) {
      const std::size_t colon = location.find(':');
      if (colon == std::string::npos) continue;
      const std::string_view tool = std::string_view(location).substr(0, colon);
      Json* descriptor = nullptr;
      for (Json& entry : list) {
        if (entry.is_object() && base::json::string_member(entry, "name") == tool) {
          descriptor = &entry;
          break;
        }
      }
      if (descriptor == nullptr) continue;
      auto schema = descriptor->find("inputSchema");
      if (schema == descriptor->end()) continue;
      Json* target = nullptr;
      try {
        // at() throws for a missing member where [] would create it, so a wrong location cannot
        // add properties to a schema. An empty pointer addresses the schema itself.
        target = &schema->at(Json::json_pointer(location.substr(colon + 1)));
      } catch (const Json::exception&) {
        continue;  // a pointer that is malformed or does not resolve
      }
      if (!target->is_object()) continue;
      apply_setting(*target, def);
    }
  }
}

namespace {

// The catalogue followed by the project, office and workspace tools, with the chart-settings limits.
Json complete_tool_list(Json list) {
  // A test list that is not an array comes back untouched, and the callers check for that again.
  if (!list.is_array()) return list;
  const Json& doc = documents::builtin_project_tools();
  for (std::string_view group : {"tools", "office_tools", "workspace_tools"}) {
    auto it = doc.find(group);
    if (it == doc.end() || !it->is_array()) continue;
    for (const Json& entry : *it) {
      // An entry without inputSchema still becomes a tool, with null as its schema.
      Json schema = nullptr;
      if (entry.is_object()) {
        if (auto s = entry.find("inputSchema"); s != entry.end()) schema = *s;
      }
      list.push_back(mcp_push_tool(base::json::text_or_empty(entry, {"name"}),
                                   base::json::text_or_empty(entry, {"description"}), std::move(schema)));
    }
  }
  // Has to run after the groups are appended, so that a setting's location can name a project,
  // office or workspace tool too.
  tool_schemas_apply_settings(list);
  return list;
}

// Everything the full list is made of is built in and never changes while the program runs, so
// it is built once, with this build's texts; a test list standing in is completed afresh on every
// call, with its own texts.
const Json& builtin_tool_list() {
  // Initialised by the first caller, while concurrent callers wait. It starts from
  // build_tool_catalogue and not from mcp_tool_catalogue, so a test list in force at that moment
  // is not kept for good.
  static const Json list = [] {
    Json out = complete_tool_list(build_tool_catalogue());
    build_texts_apply(out);
    return out;
  }();
  return list;
}

// Copies the override and releases the lock, so the list is completed without holding it.
std::optional<Json> tool_list_override() {
  std::lock_guard l(g_catalogue_mutex);
  return g_catalogue_override;
}

}  // namespace

// The caller owns the result in both cases: the completed test list, or a copy of the cached one.
Json mcp_all_tools() {
  if (auto list = tool_list_override()) return complete_tool_list(std::move(*list));
  return builtin_tool_list();
}

// Trims its own copy of the full list for clients. Nameless entries, tools not offered in this
// environment and create_and_export_chart_png are left out, and two tools get shorter schemas.
// mcp_tool_input_schema does none of this, so it still finds the left-out tools and returns the
// unshortened schemas.
Json mcp_tools_list() {
  Json all = mcp_all_tools();
  if (!all.is_array()) return all;
  Json out = Json::array();
  for (Json& entry : all) {
    const auto name = base::json::string_member(entry, "name");
    if (!name || !mcp_tool_offered(*name) || *name == "create_and_export_chart_png") continue;
    if (*name == "update_presentation") {
      if (auto it = entry.find("inputSchema"); it != entry.end()) {
        const Json::json_pointer pointer("/properties/edits/items/properties");
        // The contains test comes first because at() throws when the path does not resolve.
        if (it->contains(pointer) && it->at(pointer).is_object()) {
          Json& props = it->at(pointer);
          // Only the description text of these edit fields goes; their types and limits stay, so
          // the schema accepts the same input as before.
          for (const char* key : {"style", "kind", "bold", "italic", "underline", "font", "size", "color", "find",
                                  "replace", "text", "index", "start_index", "end_index", "width_pt", "height_pt",
                                  "from_chart_ref"}) {
            auto p = props.find(key);
            if (p != props.end() && p->is_object()) p->erase("description");
          }
        }
      }
    }
    if (*name == "create_chart") {
      if (auto it = entry.find("inputSchema"); it != entry.end() && it->is_object()) {
        if (auto props = it->find("properties"); props != it->end() && props->is_object()) {
          // Swaps the detailed schema of each of these arguments for an open one that keeps the
          // description. An array argument becomes an array of free-form objects and anything else
          // a free-form object, so the nested fields no longer show in this answer.
          for (const char* key : {"setup", "house_style", "style_series", "axes", "axis_breaks", "furniture",
                                  "number_formats", "annotations", "text_boxes", "layout"}) {
            auto p = props->find(key);
            if (p == props->end()) continue;
            Json description = nullptr;
            bool array = false;
            if (p->is_object()) {
              // The description and the array test are taken before *p is overwritten, because d
              // and t point into it.
              if (auto d = p->find("description"); d != p->end()) description = *d;
              if (auto t = p->find("type"); t != p->end() && t->is_string() && *t == "array") array = true;
            }
            if (array) {
              *p = Json{{"type", "array"},
                        {"description", description},
                        {"items", Json{{"type", "object"}, {"additionalProperties", true}}}};
            } else {
              *p = Json{{"type", "object"}, {"description", description}, {"additionalProperties", true}};
            }
          }
        }
      }
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Looks the tool up in the full list without copying the built-in one. The first entry with both
// this name and an inputSchema wins. nullopt means there was none, while a schema of null comes
// back as a value.
std::optional<Json> mcp_tool_input_schema(std::string_view name) {
  std::optional<Json> override_list = tool_list_override();
  const Json all = override_list ? complete_tool_list(std::move(*override_list)) : Json();
  // Moving the value out above leaves override_list engaged, so it still tells which list applies.
  // The reference may point into all, which therefore has to live as long as the loop.
  const Json& list = override_list ? all : builtin_tool_list();
  if (!list.is_array()) return std::nullopt;
  for (const Json& entry : list) {
    if (base::json::string_member(entry, "name") != name) continue;
    auto it = entry.find("inputSchema");
    if (it == entry.end()) continue;
    return *it;
  }
  return std::nullopt;
}

bool tool_names_project(std::string_view name) { return in_group("tools", name); }
bool tool_names_office(std::string_view name) { return in_group("office_tools", name); }
bool tool_names_workspace(std::string_view name) { return in_group("workspace_tools", name); }

// Takes the schema from the first project tool, so that entry has to declare "project": if it does
// not, the result is JSON null even when a later tool does. Without project tools the answer is a
// plain non-empty string schema.
Json project_property_schema() {
  const Json& doc = documents::builtin_project_tools();
  auto tools = doc.find("tools");
  if (tools == doc.end() || !tools->is_array() || tools->empty()) return Json{{"type", "string"}, {"minLength", 1}};
  const Json::json_pointer pointer("/inputSchema/properties/project");
  const Json& first = tools->front();
  if (first.is_object() && first.contains(pointer)) return first.at(pointer);
  return nullptr;
}

// Reads entries of the form {"function": {"name": "x"}} and returns their names in list order.
// Entries of another shape are dropped, so the result can be shorter than the input.
std::vector<std::string> tool_function_names(const Json& entries) {
  std::vector<std::string> out;
  if (!entries.is_array()) return out;
  for (const Json& e : entries) {
    if (!e.is_object()) continue;
    auto f = e.find("function");
    if (f == e.end()) continue;
    if (auto n = base::json::string_member(*f, "name")) out.push_back(std::move(*n));
  }
  return out;
}

// A kind whose value is not an array is kept with an empty list, and names that are not strings
// are dropped: {"a": ["x", 1], "b": null} gives "a" with "x" and "b" with nothing.
std::vector<std::pair<std::string, std::vector<std::string>>> editor_tool_names_by_kind(const Json& editor_tools) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  if (!editor_tools.is_object()) return out;
  for (const auto& [kind, names] : editor_tools.items()) {
    std::vector<std::string> list;
    if (names.is_array()) {
      for (const Json& n : names) {
        if (n.is_string()) list.push_back(n.get<std::string>());
      }
    }
    out.emplace_back(kind, std::move(list));
  }
  return out;
}

}  // namespace pelnor::mcp::catalogue

// The built-in project, office, workspace and editor tool definitions.
#include <gtest/gtest.h>

#include "base/json.h"
#include "documents/builtin_docs.h"

namespace pelnor {
namespace {

using base::json::Json;
using documents::builtin_project_tools;

std::vector<std::string> names(const Json& group) {
  std::vector<std::string> out;
  for (const Json& t : group) out.push_back(t["name"]);
  return out;
}

const Json& tool(std::string_view name) {
  static const Json none;
  for (const char* group : {"tools", "office_tools", "workspace_tools"}) {
    for (const Json& t : builtin_project_tools()[group]) {
      if (t["name"] == name) return t;
    }
  }
  return none;
}

TEST(ProjectToolsDocument, ThirtyToolsInTheirGroupsAndOrder) {
  const Json& doc = builtin_project_tools();
  EXPECT_EQ(names(doc["tools"]),
            (std::vector<std::string>{"get_project_settings", "set_project_goal", "rename_project", "list_colleagues",
                                      "add_member", "set_member_role", "remove_member", "transfer_ownership",
                                      "leave_project", "set_project_chart_defaults", "remove_chart_defaults",
                                      "list_templates_outside_project", "add_template", "add_template_from_link",
                                      "remove_template", "add_powerpoint_template", "replace_powerpoint_template",
                                      "read_template_guide", "read_example_deck", "write_template_guide",
                                      "show_project_page"}));
  EXPECT_EQ(names(doc["office_tools"]),
            (std::vector<std::string>{"list_files", "read_csv", "list_templates", "copy_google_deck"}));
  EXPECT_EQ(names(doc["workspace_tools"]),
            (std::vector<std::string>{"get_project_context", "read_markdown", "find_in_markdown", "edit_markdown",
                                      "write_markdown"}));
  EXPECT_EQ(doc["generated"], "by scripts/gen-mcp-project-tools; do not edit");
}

TEST(ProjectToolsDocument, EverySchemaIsOpenAndTakesTheProject) {
  const Json project{{"type", "string"},
                     {"minLength", 1},
                     {"description",
                      "The Hub project: its name as list_projects gives it, or the absolute path of its folder (or a "
                      "folder inside it). May be omitted when Hub has exactly one project, or one is open."}};
  for (const char* group : {"tools", "office_tools", "workspace_tools"}) {
    for (const Json& t : builtin_project_tools()[group]) {
      ASSERT_EQ(t.size(), 3u) << t["name"];
      const Json& schema = t["inputSchema"];
      EXPECT_EQ(schema.size(), 3u) << t["name"];
      EXPECT_EQ(schema["type"], "object");
      EXPECT_TRUE(schema["required"].is_array());
      EXPECT_FALSE(schema.contains("additionalProperties")) << t["name"];
      EXPECT_EQ(schema["properties"]["project"], project) << t["name"];
      for (const Json& r : schema["required"]) {
        EXPECT_NE(r, "project");
        EXPECT_TRUE(schema["properties"].contains(r.get<std::string>())) << t["name"] << " " << r;
      }
      EXPECT_FALSE(t["description"].get<std::string>().empty()) << t["name"];
    }
  }
  EXPECT_EQ(tool("edit_markdown")["inputSchema"]["required"], (Json{"old_text", "new_text", "file_path"}));
  EXPECT_EQ(tool("read_markdown")["inputSchema"]["required"], (Json{"file_path"}));
  EXPECT_EQ(tool("set_member_role")["inputSchema"]["required"], (Json{"email", "role"}));
  EXPECT_EQ(tool("get_project_settings")["inputSchema"]["required"], Json::array());
  EXPECT_EQ(tool("read_markdown")["inputSchema"]["properties"]["file_path"]["description"],
            "The Markdown file (.md): a path inside the project as list_files gives it, or its absolute path.");
  EXPECT_EQ(tool("add_template_from_link")["inputSchema"]["properties"]["kind"]["enum"], (Json{"slides", "docs"}));
  EXPECT_EQ(tool("write_template_guide")["inputSchema"]["properties"]["cadence"]["enum"],
            (Json{"weekly", "biweekly", "monthly", "quarterly", "ad_hoc", ""}));
}

TEST(ProjectToolsDocument, QuotedTexts) {
  EXPECT_EQ(tool("get_project_settings")["description"],
            "This project's settings: name, folder, whether it is shared, its goal, owner, your role and rights, its "
            "members (name, email, role), its chart defaults and its templates. Start here.");
  EXPECT_EQ(tool("read_csv")["description"],
            "Read a workspace .csv as text, every row as in the file (cut at 200,000 characters). Use its numbers as "
            "they are.");
  EXPECT_EQ(tool("show_project_page")["description"],
            "Bring one of the project's settings pages to the front, so the user sees it.");
  EXPECT_EQ(tool("write_markdown")["description"],
            "Replaces the whole file with new text. Only for rewriting most of it or filling an empty file; use "
            "edit_markdown otherwise.");
  EXPECT_EQ(tool("copy_google_deck")["inputSchema"]["properties"]["slides"]["description"],
            "1-based slide numbers of the source to keep, in the source's order. Leave out or [] for one blank slide.");
  EXPECT_NE(tool("add_powerpoint_template")["description"].get<std::string>().find("At most 100 MB."),
            std::string::npos);
}

TEST(ProjectToolsDocument, EditorToolsAndInstructions) {
  const Json& editor = builtin_project_tools()["editor_tools"];
  EXPECT_EQ(editor["deck"].size(), 13u);
  EXPECT_EQ(editor["workbook"].size(), 11u);
  EXPECT_EQ(editor["document"].size(), 14u);
  EXPECT_EQ(editor["deck"].front(), "inspect_presentation");
  EXPECT_EQ(editor["document"].back(), "batch");

  const std::string text = builtin_project_tools()["instructions"];
  std::size_t paragraphs = 1;
  for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 2)) ++paragraphs;
  EXPECT_EQ(paragraphs, 11u);
  for (std::string_view quoted : {"Never ask the user for a folder path.",
                                  "Every change waits until the user clicks Apply in Hub; the result says whether it "
                                  "was applied or cancelled.",
                                  "Never guess.", "placeholders_left must be empty",
                                  "The how field starts with the owner's source, in their words; never estimated."}) {
    EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
  }
}

TEST(ProjectToolsDocument, StoredWithCrLfAndTwoBlankIndent) {
  const std::string_view raw = documents::builtin_project_tools_json();
  EXPECT_TRUE(raw.starts_with("{\r\n  \"generated\": "));
  std::size_t bare_lf = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) ++bare_lf;
  }
  EXPECT_EQ(bare_lf, 0u);
}

}  // namespace
}  // namespace pelnor

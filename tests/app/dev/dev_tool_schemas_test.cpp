// The developer tools' listing, byte for byte, and the name test.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "dev/dev_tool_schemas.h"
#include "mcp/tools/dev_tool_names.h"

namespace pelnor::dev {
namespace {

// The path wording shared by the tools: "folder" gives "Absolute path of the folder, inside a Hub
// workspace folder." The result is a complete JSON object, ready to follow a key.
std::string path_property(std::string_view thing) {
  return R"({"type":"string","description":"Absolute path of the )" + std::string(thing) +
         R"(, inside a Hub workspace folder."})";
}

// Ends in two closing braces, the first for the annotations and the second for the tool object
// around them. The text in front must therefore leave that object open.
std::string annotations(bool read_only, bool destructive) {
  return std::string(R"("annotations":{"readOnlyHint":)") + (read_only ? "true" : "false") +
         R"(,"destructiveHint":)" + (destructive ? "true" : "false") + R"(,"openWorldHint":false}})";
}

// Compares the written text and not parsed values, so a change in key order, spacing or wording
// fails even if the meaning is the same. Keys come as name, description, inputSchema and
// annotations, which is not alphabetical, so the listing has to keep its insertion order.
TEST(DevToolSchemas, ListingIsByteExactInToolOrder) {
  // Neighbouring literals are joined by the compiler, and + is needed only around the helper
  // calls. Inside raw literals a \" stays as two characters, which is the JSON escape wanted in
  // the output. The three reading tools are marked read-only; writing, editing and the shell are
  // marked destructive. Some figures repeat limits that the file tools keep, such as 2000 lines
  // per read, 200 matches and a default depth of 2, so changing a limit means changing its
  // description and this text too.
  const std::string want =
      "["
      R"({"name":"list_dir","description":"Dev toolset. List a folder's files and subfolders (subfolders end in /), )"
      R"(with file sizes, up to `depth` levels. Skips .git, node_modules, target, dist, build.",)"
      R"("inputSchema":{"type":"object","properties":{"path":)" + path_property("folder") +
      R"(,"depth":{"type":"integer","minimum":1,"maximum":6,"description":"Levels to list. Default 2."}},)"
      R"("required":["path"],"additionalProperties":false},)" + annotations(true, false) + "," +
      R"({"name":"read_file","description":"Dev toolset. Read a text file as numbered lines (\"12| text\"). Read the )"
      R"(part you need with from/to on long files; at most 2000 lines per call.",)"
      R"("inputSchema":{"type":"object","properties":{"path":)" + path_property("file") +
      R"(,"from":{"type":"integer","minimum":1,"description":"First line, 1-based. Default 1."},)"
      R"("to":{"type":"integer","minimum":1,"description":"Last line, inclusive."}},)"
      R"("required":["path"],"additionalProperties":false},)" + annotations(true, false) + "," +
      R"({"name":"search_files","description":"Dev toolset. Search text files under a folder for a regular )"
      R"(expression. Returns \"file:line: text\" matches, at most 200.",)"
      R"("inputSchema":{"type":"object","properties":{"pattern":{"type":"string","minLength":1,"description":)"
      R"("Regular expression in RE2 syntax (no backreferences or lookaround), e.g. \"chart title\" or )"
      R"(\"width|height\"."},"path":)" + path_property("folder to search") +
      R"(,"glob":{"type":"string","description":"Only files whose name matches, e.g. \"*.ts\" or \"*.test.js\"."}},)"
      R"("required":["pattern","path"],"additionalProperties":false},)" + annotations(true, false) + "," +
      R"({"name":"write_file","description":"Dev toolset. Write a whole file, creating it (and missing folders) or )"
      R"(replacing it. Prefer edit_file for changes to an existing file.",)"
      R"("inputSchema":{"type":"object","properties":{"path":)" + path_property("file") +
      R"(,"content":{"type":"string","description":"The complete new content."}},)"
      R"("required":["path","content"],"additionalProperties":false},)" + annotations(false, true) + "," +
      R"({"name":"edit_file","description":"Dev toolset. Replace an exact piece of text in a file. `old` must occur )"
      R"(exactly once (include surrounding lines to make it unique), or pass all: true to replace every occurrence. )"
      R"(Fails when `old` is not found.",)"
      R"("inputSchema":{"type":"object","properties":{"path":)" + path_property("file") +
      R"(,"old":{"type":"string","minLength":1,"description":"Exact text to replace, including whitespace."},)"
      R"("new":{"type":"string","description":"Replacement text."},)"
      R"("all":{"type":"boolean","description":"Replace every occurrence. Default false."}},)"
      R"("required":["path","old","new"],"additionalProperties":false},)" + annotations(false, true) + "," +
      R"({"name":"run_shell","description":"Dev toolset. Run a shell command in a folder and wait for it. Returns )"
      R"(the exit code, the combined output (long output keeps its start and end) and the duration. Default timeout )"
      R"(120 s, at most 600 s; the command and everything it started is stopped then. Do not start servers or other )"
      R"(long-running processes.",)"
      R"("inputSchema":{"type":"object","properties":{"command":{"type":"string","minLength":1,"description":)"
      R"("Shell command, e.g. \"npm test\" or \"node --test\"."},"cwd":)" + path_property("folder to run in") +
      R"(,"timeout_s":{"type":"integer","minimum":1,"maximum":600,)"
      R"("description":"Seconds before the command is stopped. Default 120."}},)"
      R"("required":["command","cwd"],"additionalProperties":false},)" + annotations(false, true) + "]";
  EXPECT_EQ(base::json::write(dev_tool_schemas()), want);
  // Each call builds the listing afresh.
  auto first = dev_tool_schemas();
  // Emptying the returned listing must not reach the next caller. If the function handed out one
  // shared object, the size below would be 0 instead of 6.
  first.clear();
  EXPECT_EQ(dev_tool_schemas().size(), 6u);
}

TEST(DevToolSchemas, InputSchemaByName) {
  // required is an array, so the order of the two names counts in this comparison.
  EXPECT_EQ(dev_tool_input_schema("run_shell")->at("required"), base::json::OrderedJson({"command", "cwd"}));
  // A name in the wrong case and the name of some other tool both give an empty result, so callers
  // have to test it before use.
  EXPECT_FALSE(dev_tool_input_schema("Run_shell"));
  EXPECT_FALSE(dev_tool_input_schema("create_chart"));
}

TEST(DevToolSchemas, NameTestIsWholeAndCaseSensitive) {
  // The name test comes from a different header than the listing. These are the listing's six
  // names in the same order, so a tool added to one has to be added to the other and to this loop.
  for (const char* name : {"list_dir", "read_file", "search_files", "write_file", "edit_file", "run_shell"}) {
    EXPECT_TRUE(mcp::tools::dev_tool_name_is(name)) << name;
  }
  // "run" is only the beginning of a tool name and "run_shell2" goes on past the end of one, so
  // neither a prefix match nor a "starts with" test would pass. Case and a trailing space count as
  // well.
  for (const char* name : {"", "List_dir", "list_dir ", "run", "run_shell2", "create_chart"}) {
    EXPECT_FALSE(mcp::tools::dev_tool_name_is(name)) << name;
  }
}

}  // namespace
}  // namespace pelnor::dev

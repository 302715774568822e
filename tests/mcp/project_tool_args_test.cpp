// The helpers of the project, office, workspace and file tools: the project a call names, a
// path placed inside it, the editor's request body, a deck's tool listing and the Google checks.
#include <gtest/gtest.h>

#include "google/google_file_ids.h"
#include "mcp/catalogue/schemas.h"
#include "mcp/tools/project_tool_args.h"

namespace pelnor::mcp::tools {
namespace project_tool_args_test {

using base::json::Json;

Json parse(std::string_view text) { return base::json::parse(text).value(); }

const std::string kNoProjects = "Hub has no projects yet; the user adds one in Hub (Projects \u2192 New project).";

// Pins the order in which a project is chosen. A given name is tried exactly, then case-blind, and
// a path is returned without a lookup. With no name, the sole project is taken, or else the sole
// open one; otherwise the call fails and lists the choices.
TEST(ProjectToolArgs, ResolvesTheProject) {
  const Json sales = parse(R"({"projects":[{"name":"Sales","folder":"/p/a","open":false},
                                            {"name":"sales","folder":"/p/b","open":false}]})");
  // Y has the string "true" for `open`, which must not count as open. If it did, X and Y would
  // both be open and the cases without a name would fail instead of giving /p/x.
  const Json three = parse(R"({"projects":[{"name":"Q3 Review","folder":"/p/q3","open":false},
                                            {"name":"X","folder":"/p/x","open":true},
                                            {"name":"Y","folder":"/p/y","open":"true"}]})");
  const Json two_open = parse(R"({"projects":[{"name":"A","folder":"/p/a","open":true},
                                               {"name":"B","folder":"/p/b","open":true}]})");
  const Json one = parse(R"({"projects":[{"name":"Only","folder":"/p/only","open":false}]})");
  const std::string required =
      "project is required (`project`, or `folder` for create_presentation): name the project or pass its folder. ";
  struct Case {
    const char* what;
    // A reference, so the parsed replies above must outlive the table. In `project`, nullopt
    // stands for an argument the call left out, which is a different input from a blank string
    // although both end in the same choice.
    const Json& reply;
    std::optional<std::string_view> project;
    std::string folder;  // or the error when `fails`
    bool fails = false;
  };
  // A reply without a `projects` key. The two folder cases use it as well, which shows that a path
  // needs no known project.
  const Json none = Json::object();
  const Case cases[] = {
      {"exact name wins", sales, "sales", "/p/b"},
      {"exact name wins, capitals", sales, "Sales", "/p/a"},
      {"two case-blind matches", sales, "SALES",
       "More than one Hub project is called \"SALES\"; pass its folder. Hub's projects (name: folder):\n- \"Sales\": "
       "/p/a\n- \"sales\": /p/b",
       true},
      {"case-blind with blanks", three, "  q3 review ", "/p/q3"},
      {"no such name", one, "Nope", "No Hub project is called \"Nope\". Hub's projects (name: folder):\n- \"Only\": /p/only",
       true},
      {"only project, whatever open", one, std::nullopt, "/p/only"},
      {"only open one", three, std::nullopt, "/p/x"},
      {"a blank name is no name", three, "   ", "/p/x"},
      {"two open", two_open, std::nullopt,
       required + "Hub's projects (name: folder):\n- \"A\": /p/a\n- \"B\": /p/b", true},
      {"no projects", none, std::nullopt, required + kNoProjects, true},
      {"no projects, a name", none, "Sales", "No Hub project is called \"Sales\". " + kNoProjects, true},
      {"a folder is taken as it is", none, " /srv/decks ", "/srv/decks"},
      {"a home folder is not expanded", none, "~/decks", "~/decks"},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = tool_resolve_project(c.reply, c.project);
    if (c.fails) {
      ASSERT_FALSE(got) << c.what;
      // The whole message is compared, listing included, so the order and layout of the listed
      // projects are fixed here too.
      EXPECT_EQ(got.error(), c.folder) << c.what;
    } else {
      ASSERT_TRUE(got) << c.what << ": " << got.error();
      EXPECT_EQ(*got, c.folder) << c.what;
    }
  }
}

TEST(ProjectToolArgs, PlacesRelativePaths) {
  struct Case {
    const char* folder;
    const char* path;
    const char* placed;  // nullptr: refused
  };
  // Blanks around the path are trimmed and one slash joins it to the folder, whether or not the
  // folder already ends in one. Inside the path nothing is rewritten: `a/./b.pptx` and `a//b.pptx`
  // keep their form. A leading `./`, a `..` part, an absolute path and a blank one are refused.
  const Case cases[] = {
      {"/p/sales", "decks/q3.pptx", "/p/sales/decks/q3.pptx"},
      {"/p/sales/", " q3.pptx ", "/p/sales/q3.pptx"},
      {"/p/sales", "a/./b.pptx", "/p/sales/a/./b.pptx"},
      {"/p/sales", "a//b.pptx", "/p/sales/a//b.pptx"},
      {"/p/sales", "a\\..\\b.pptx", "/p/sales/a\\..\\b.pptx"},  // a backslash is part of a name
      {"/p/sales", ".hidden/x.md", "/p/sales/.hidden/x.md"},
      {"/p/sales", "./q3.pptx", nullptr},
      {"/p/sales", "a/../b.pptx", nullptr},
      {"/p/sales", "..", nullptr},
      {"/p/sales", "/etc/passwd", nullptr},
      {"/p/sales", "   ", nullptr},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = project_relative_path(c.folder, c.path);
    if (c.placed) {
      ASSERT_TRUE(got) << c.path;
      EXPECT_EQ(*got, c.placed);
    } else {
      ASSERT_FALSE(got) << c.path;
      // The error repeats the path untrimmed, so for the blank case it starts with the three
      // blanks.
      EXPECT_EQ(got.error(), std::string(c.path) + ": give an absolute path, or a path inside the project as list_files shows it.");
    }
  }
}

TEST(ProjectToolArgs, RequestBodiesAndArguments) {
  // A template that is not a string is dropped, and without a tool name the `tool` key is left out
  // rather than set to null.
  EXPECT_EQ(file_editor_request_body("/d/a.pptx", parse(R"({"template":5})"), "open", std::nullopt, Json::object()),
            parse(R"({"action":"open","args":{},"file_path":"/d/a.pptx"})"));
  EXPECT_EQ(file_editor_request_body("/d/a.pptx", parse(R"({"template":"T"})"), "call", "set_text", parse("[1]")),
            parse(R"({"action":"call","args":[1],"file_path":"/d/a.pptx","template":"T","tool":"set_text"})"));
  EXPECT_EQ(tool_args_without_project(parse(R"({"project":"P","slide":2})")), parse(R"({"slide":2})"));
  // Null arguments become an empty object, while an array comes back unchanged, since it has no
  // `project` key to remove.
  EXPECT_EQ(tool_args_without_project(Json()), Json::object());
  EXPECT_EQ(tool_args_without_project(parse("[1]")), parse("[1]"));
}

TEST(ProjectToolArgs, GoogleChecks) {
  const std::string bad = "gslides:no deck!";
  // The helper takes the parsed id and the reference as typed: a failed parse becomes an error
  // that quotes the reference, a good one passes its id through.
  EXPECT_EQ(not_a_google_ref_error(google::gslides_presentation_id(bad), bad).error(),
            "gslides:no deck! is not a Google Slides deck.");
  EXPECT_EQ(*not_a_google_ref_error(google::gslides_presentation_id("gslides:abc_1-2"), "gslides:abc_1-2"), "abc_1-2");
  // Only the prefix counts, after leading blanks: no id has to follow it. An operation without
  // `chart_ref` does not end the search. The prefix is case-sensitive, and a lone object is not
  // searched as if it were a list.
  EXPECT_TRUE(has_gslides_chart_ref(parse(R"([{"op":"x"},{"chart_ref":"  gslides:"}])")));
  EXPECT_FALSE(has_gslides_chart_ref(parse(R"([{"chart_ref":"GSLIDES:abc"}])")));
  EXPECT_FALSE(has_gslides_chart_ref(parse("[]")));
  EXPECT_FALSE(has_gslides_chart_ref(parse(R"({"chart_ref":"gslides:a"})")));
}

TEST(ProjectToolArgs, DeckToolListing) {
  const std::string url = "https://docs.google.com/presentation/d/abc/edit";
  const Json listing = parse(gslides_deck_tool_listing(url));
  EXPECT_EQ(listing["kind"], "gslides");
  EXPECT_EQ(listing["presentation_url"], url);
  EXPECT_EQ(listing["run_with"], "file_call { presentation_url, tool, args }");
  const Json profile = catalogue::gslides_editor_profile();
  ASSERT_EQ(listing["tools"].size(), profile["tools"].size());
  EXPECT_EQ(listing["tools"][0], profile["tools"][0]["function"]);
  // Every "{file_name}" of the instructions names the deck, however often it stands there.
  std::string expected;
  for (const Json& line : profile["instructions"]) {
    std::string text = line.get<std::string>();
    // Each pass searches from the start again, which ends only because the URL does not itself
    // contain the placeholder. 11 is the length of `{file_name}`.
    for (std::size_t at; (at = text.find("{file_name}")) != std::string::npos;) text.replace(at, 11, url);
    expected += (expected.empty() ? "" : "\n") + text;
  }
  EXPECT_EQ(listing["instructions"], expected);
  EXPECT_EQ(listing["instructions"].get<std::string>().find("{file_name}"), std::string::npos);
  // Parsing hides the layout, so the raw text is checked for its two-blank indent and first key.
  EXPECT_TRUE(gslides_deck_tool_listing(url).starts_with("{\n  \"instructions\": "));

  // With a profile passed in, an instruction that is not a string is skipped, and the rest are
  // joined by line breaks. A tool without `function` becomes null instead of vanishing, so the
  // other tools keep their positions.
  const Json twice = parse(R"({"instructions":["Edit {file_name}; then read {file_name}.",5,"Done."],
                                "tools":[{"function":{"name":"a"}},{"type":"x"}]})");
  EXPECT_EQ(parse(gslides_deck_tool_listing("U", twice)),
            parse(R"({"instructions":"Edit U; then read U.\nDone.","kind":"gslides","presentation_url":"U",
                      "run_with":"file_call { presentation_url, tool, args }","tools":[{"name":"a"},null]})"));
}

}  // namespace project_tool_args_test
}  // namespace pelnor::mcp::tools

// File, project, office and workspace tools through the Hub's editor, the presentation tools
// given a local file, and the file tools on a Google Slides deck, through the router against
// the fake Hub.
#include "mcp/tools/editor_tools.h"
#include "mcp/tools/project_tool_args.h"
#include "tests/mcp/router_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

// Ops is the open project, so it stands in when a call names none. Its folder ends in a slash and
// the other's does not, which shows that a folder is sent on as the Hub gave it.
const char* kProjects = R"({"projects":[{"name":"Sales","folder":"/p/sales","open":false},
                                         {"name":"Ops","folder":"/p/ops/","open":true}]})";

class EditorTools : public RouterFixture {
 protected:
  // The project list is a standing answer, so tests queue replies for the editor alone and can
  // still count how often the list was fetched.
  void SetUp() override {
    RouterFixture::SetUp();
    hub_.answer("/mcp/file/projects", 200, kProjects);
  }
  // Calls the redirect directly, past the router and its schemas. Arguments of the wrong type get
  // through this way, and the result can be compared whole.
  Json redirect(std::string name, const char* arguments) {
    return rt_.block_on(tool_local_file_call(*client_, std::move(name), parse(arguments)));
  }
  // Goes past the router as well, but returns a Result: a refusal is then a plain error text
  // rather than a finished tool answer.
  base::Result<Json> editor_call(std::string name, const char* arguments) {
    return rt_.block_on(tool_editor_call(*client_, std::move(name), parse(arguments)));
  }
  // Replies are handed out in the order given, one per editor request, so their number has to
  // match the requests a test expects.
  void editor_replies(std::initializer_list<const char*> replies) {
    for (const char* r : replies) reply("POST", "/mcp/file/editor", r);
  }
};

TEST_F(EditorTools, LocalFileRedirect) {
  // One reply for the deck and one for each slide that survives the filter, here slides 2 and 5.
  editor_replies({R"({"ok":true,"text":"deck"})", R"({"ok":true,"text":"slide 2"})", R"({"ok":true,"text":"slide 5"})"});
  const Json inspected =
      redirect("inspect_presentation", R"({"file_path":" /d/a.pptx","slides":[2,0,"3",5],"template":"t.pptx"})");
  const std::string note =
      "note: inspect_presentation on a local file now runs in Hub's editor. " + std::string(kLocalEditingText);
  // The answers are joined by blank lines in request order, with the note at the end.
  EXPECT_EQ(inspected, mcp_text_result("deck\n\nslide 2\n\nslide 5\n\n" + note, false));
  // Of [2,0,"3",5] the 0 and the string "3" are dropped. Slides are counted from 1 and the
  // editor's index from 0, so 2 becomes 1 and 5 becomes 4. The path keeps its leading blank.
  EXPECT_EQ(bodies("/mcp/file/editor"),
            (std::vector<Json>{
                parse(R"({"action":"call","args":{},"file_path":" /d/a.pptx","template":"t.pptx","tool":"inspect_presentation"})"),
                parse(R"({"action":"call","args":{"index":1},"file_path":" /d/a.pptx","template":"t.pptx","tool":"inspect_slide"})"),
                parse(R"({"action":"call","args":{"index":4},"file_path":" /d/a.pptx","template":"t.pptx","tool":"inspect_slide"})")}));

  // A refusal ends the call with that answer; what came before is dropped.
  editor_replies({R"({"ok":true,"text":"deck"})", R"({"ok":false,"error":"no slide 9","file_path":"/d/a.pptx"})"});
  // Slide 9 is refused, so slide 10 is not asked for: two replies are enough for this call.
  const Json refused = route("inspect_presentation", R"({"file_path":"/d/a.pptx","slides":[9,10]})");
  EXPECT_EQ(refused, mcp_text_result("no slide 9\nfile_path: /d/a.pptx", true));
  // Three requests from the first call and two from this one; a request for slide 10 would make it
  // six.
  EXPECT_EQ(bodies("/mcp/file/editor").size(), 5u);

  // An answer without text, and the other three tools' requests.
  editor_replies({R"({"ok":true})", R"({"ok":true})", R"({"ok":true})"});
  // The separator is written even when the editor gave no text, so the answer starts with a blank
  // line.
  EXPECT_EQ(text(redirect("list_charts", R"({"file_path":"/d/a.pptx"})")),
            "\n\nnote: list_charts on a local file now runs in Hub's editor. " + std::string(kLocalEditingText));
  (void)redirect("create_presentation", R"({"file_path":"/d/new.pptx"})");
  (void)redirect("open_presentation_preview", R"({"file_path":"/d/a.pptx","template":5})");
  // The log still holds the five earlier requests, so the three new ones start at index 5.
  const std::vector<Json> sent = bodies("/mcp/file/editor");
  EXPECT_EQ(sent[5], parse(R"({"action":"call","args":{},"file_path":"/d/a.pptx","tool":"list_charts"})"));
  EXPECT_EQ(sent[6], parse(R"({"action":"create","args":{},"file_path":"/d/new.pptx"})"));
  // The template was the number 5; not being a string, it is left out of the request instead of
  // being refused.
  EXPECT_EQ(sent[7], parse(R"({"action":"open","args":{},"file_path":"/d/a.pptx"})"));
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/projects"));

  // Through the router: a local file_path without a Google target, unstamped.
  reply("POST", "/mcp/file/editor", R"({"ok":true,"text":"deck"})");
  // The note is the one built for the first call, since the router leads to the same redirect.
  EXPECT_EQ(text(route("inspect_presentation", R"({"file_path":"/d/b.pptx"})")),
            "deck\n\n" + note);
  EXPECT_EQ(bodies("/mcp/file/editor").back()["file_path"], "/d/b.pptx");
}

// A local deck the Hub registers for its preview but refuses to read is refused, as inspection
// refuses it; an inspection that fails otherwise leaves the preview without its picture.
TEST_F(EditorTools, ALocalPreviewOfADeckTheHubRefusesIsRefused) {
  hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"pptx-file:f1","file_path":"/d/a.pptx","slides":3})");
  // Status 400 with an error text is the Hub judging the file itself, so the preview just
  // registered is not reported as shown.
  hub_.answer("/mcp/file/inspect", 400,
              R"({"error":"the package has 20001 entries; more than 20000 is not a presentation Hub opens."})");
  const Json refused = rt_.block_on(tool_local_preview(*client_, parse(R"({"file_path":"/d/a.pptx"})")));
  EXPECT_EQ(refused,
            mcp_text_result("refused: the package has 20001 entries; more than 20000 is not a presentation Hub opens.", true));
  // This status says nothing about the deck, so the same call now succeeds and only the picture is
  // missing.
  hub_.answer("/mcp/file/inspect", 502, "gateway");
  const Json shown = rt_.block_on(tool_local_preview(*client_, parse(R"({"file_path":"/d/a.pptx"})")));
  EXPECT_EQ(shown.at("isError"), false);
  // Stops at the opening bracket because the reason inside it is not fixed by this test.
  EXPECT_NE(text(shown).find("picture: unavailable ("), std::string::npos) << text(shown);
}

TEST_F(EditorTools, ProjectOfficeAndWorkspaceTools) {
  editor_replies({R"({"ok":true,"text":"a,b"})", R"({"ok":true,"text":"ctx"})", R"({"ok":true,"text":"added"})"});
  // " sales " finds the project Sales, so the name is matched without its blanks and without
  // regard to case.
  EXPECT_EQ(route("read_csv", R"({"project":" sales ","path":"q3.csv"})"), mcp_text_result("a,b", false));
  (void)route("get_project_context", R"({})");
  (void)route("add_member", R"({"project":"/abs/folder","email":"a@b.c"})");
  // The project's folder travels as file_path, and "project" is taken out of args. read_csv and
  // get_project_context go out as office_call, add_member as project_call. Without a project the
  // open one is used, and an absolute folder is taken as it stands although no project in the list
  // has it.
  EXPECT_EQ(bodies("/mcp/file/editor"),
            (std::vector<Json>{
                parse(R"({"action":"office_call","args":{"path":"q3.csv"},"file_path":"/p/sales","tool":"read_csv"})"),
                parse(R"({"action":"office_call","args":{},"file_path":"/p/ops/","tool":"get_project_context"})"),
                parse(R"({"action":"project_call","args":{"email":"a@b.c"},"file_path":"/abs/folder","tool":"add_member"})")}));
  // A folder is still preceded by the projects call.
  EXPECT_EQ(hub_.count("/mcp/file/projects"), 3u);
  const Json missing = route("read_csv", R"({"project":"Nope","path":"q3.csv"})");
  EXPECT_EQ(missing["isError"], true);
  // The message goes on with the list of projects; only its start is fixed here.
  EXPECT_TRUE(unstamped(missing).starts_with("No Hub project is called \"Nope\". Hub's projects (name: folder):\n"))
      << text(missing);
}

TEST_F(EditorTools, FilePaths) {
  // One reply for each of the six calls below that reach the editor: four through the router and
  // two directly.
  for (int i = 0; i < 6; ++i) reply("POST", "/mcp/file/editor", R"({"ok":true,"text":"done"})");
  (void)route("open_file", R"({"file_path":"/d/a.pptx"})");
  (void)route("create_file", R"({"file_path":"~/notes/a.md","template":"t"})");
  (void)route("save_file", R"({"file_path":"decks/./q3.pptx","project":"Sales"})");
  // Only the relative path needed the list. An absolute path and one starting with "~/" are sent
  // on without looking up a project.
  EXPECT_EQ(hub_.count("/mcp/file/projects"), 1u);
  (void)route("file_call", R"({"file_path":"/d/a.pptx","tool":"set_text"})");
  // Arguments the schema would refuse, straight to the editor road.
  (void)editor_call("file_call", R"({"file_path":"/d/a.pptx","tool":"set_text","args":null})");
  (void)editor_call("file_call", R"({"file_path":"/d/a.pptx","tool":"set_text","args":[1]})");
  // The relative path is joined to the project's folder as written, "./" included. Missing args
  // become an empty object, but args that are present go through untouched, even null or a list.
  // The open, create and save requests have no args key.
  EXPECT_EQ(bodies("/mcp/file/editor"),
            (std::vector<Json>{
                parse(R"({"action":"open","file_path":"/d/a.pptx"})"),
                parse(R"({"action":"create","file_path":"~/notes/a.md","template":"t"})"),
                parse(R"({"action":"save","file_path":"/p/sales/decks/./q3.pptx"})"),
                parse(R"({"action":"call","args":{},"file_path":"/d/a.pptx","tool":"set_text"})"),
                parse(R"({"action":"call","args":null,"file_path":"/d/a.pptx","tool":"set_text"})"),
                parse(R"({"action":"call","args":[1],"file_path":"/d/a.pptx","tool":"set_text"})")}));

  struct Refusal {
    const char* tool;
    const char* arguments;
    std::string text;
  };
  const std::string docs =
      "Google Docs have no file_tools yet: use inspect_presentation and update_presentation with document_url.";
  // The refusals come before any editor request. A path with ".." would leave the project's folder
  // and is turned down once the project has been looked up, while a malformed "gslides:" id is
  // refused by its form.
  const Refusal refusals[] = {
      {"open_file", R"({})", "file_path (or presentation_url) is required."},
      {"save_file", R"({"file_path":"gdocs:abc"})", docs},
      {"create_file", R"({"file_path":"../up.pptx","project":"Sales"})",
       "../up.pptx: give an absolute path, or a path inside the project as list_files shows it."},
      {"open_file", R"({"file_path":"gslides:not a deck!"})", "gslides:not a deck! is not a Google Slides deck."},
  };
  for (const Refusal& r : refusals) {
    const Json result = route(r.tool, r.arguments);
    EXPECT_EQ(result["isError"], true) << r.arguments;
    EXPECT_EQ(unstamped(result), r.text) << r.arguments;
  }
  // One more than before: of the four refusals, only the relative path with a project had fetched
  // the list.
  EXPECT_EQ(hub_.count("/mcp/file/projects"), 2u);
  // Past the schema (which asks for a tool itself): the relative path is placed, its projects
  // call made, before the tool is asked for; a document is refused whatever the path.
  EXPECT_EQ(editor_call("file_call", R"({"file_path":"a.pptx","project":"Sales"})").error(), "tool is required.");
  EXPECT_EQ(hub_.count("/mcp/file/projects"), 3u);
  // The path alone would be accepted, so this shows that document_url is looked at first.
  EXPECT_EQ(editor_call("open_file", R"({"document_url":"d","file_path":"/d/a.pptx"})").error(), docs);
  // Still the six requests from the start of the test; no refusal has reached the editor.
  EXPECT_EQ(bodies("/mcp/file/editor").size(), 6u);
  // A refusal of the editor itself is a finished result, not stamped.
  reply("POST", "/mcp/file/editor", R"({"ok":false,"error":"locked","kind":"pptx","image_png":"AAAA"})");
  // The image comes before the text, and kind is added as a line of its own under the error. The
  // whole result is compared, so a stamp added by the router would show up here.
  EXPECT_EQ(route("close_file", R"({"file_path":"/d/a.pptx"})"),
            parse(R"({"content":[{"data":"AAAA","mimeType":"image/png","type":"image"},{"text":"locked\nkind: pptx","type":"text"}],"isError":true})"));
}

using GoogleDeckFileTools = EditorTools;

// The suite name is an alias of EditorTools, so these tests get the same fixture, project list
// included, under a name of their own.
TEST_F(GoogleDeckFileTools, OpenListAndNothingToSave) {
  hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"gslides:abc","presentation_url":"U","title":"Q3","slides":4})");
  // A "gslides:" path goes to the deck's edit address, never to the editor.
  const Json opened = route("open_file", R"({"file_path":"gslides:abc-_1"})");
  EXPECT_EQ(opened["isError"], false);
  // The id after "gslides:" is put into the edit address unchanged, with its dash and underscore.
  const std::string address = "https://docs.google.com/presentation/d/abc-_1/edit";
  EXPECT_EQ(bodies("/mcp/presentation_preview"), (std::vector<Json>{Json{{"presentation_url", address}}}));
  const std::string listing = gslides_deck_tool_listing(address);
  // The two addresses come from different places: the line at the top repeats the "U" of the Hub's
  // reply, while the listing is made for the address that was sent.
  EXPECT_EQ(text(opened),
            "preview_ref: gslides:abc\npresentation_url: U\ntitle: Q3\nslides: 4\nstatus: shown in Hub (Google renders "
            "the slides; redrawn after each update_presentation)\nIts editing tools, the same as Hub's chat has, are "
            "below; run one with file_call.\n" + listing);
  // The listing is JSON in itself, so a client can parse it even though it arrives at the end of
  // plain text.
  const Json parsed = parse(listing);
  EXPECT_EQ(parsed["kind"], "gslides");
  EXPECT_EQ(parsed["run_with"], "file_call { presentation_url, tool, args }");
  EXPECT_EQ(parsed["tools"].size(), 3u);

  // With presentation_url present the file_path is not looked at. The listing is made without
  // asking the Hub, so the address is not checked and any text will do.
  EXPECT_EQ(route("file_tools", R"({"presentation_url":"any text","file_path":"/ignored"})"),
            mcp_text_result(gslides_deck_tool_listing("any text"), false));
  // Both tools answer with a plain success, so a client that saves and closes out of habit does
  // not see an error.
  for (const char* tool : {"save_file", "close_file"}) {
    EXPECT_EQ(route(tool, R"({"presentation_url":"U"})"),
              mcp_text_result("Google Slides writes are saved by each edit_slides call; nothing to save or close.", false));
  }
  // Tools a deck does not take (the schema of each would refuse the address first).
  EXPECT_EQ(editor_call("create_file", R"({"presentation_url":"U"})").error(),
            "create_file takes a local file_path; a Google deck is created with create_presentation.");
  // The same sentence with another tool's name: it serves whatever tool a deck does not take, so
  // it mentions creating a deck even for read_csv.
  EXPECT_EQ(editor_call("read_csv", R"({"presentation_url":"U","path":"a.csv"})").error(),
            "read_csv takes a local file_path; a Google deck is created with create_presentation.");
  EXPECT_TRUE(hub_.no_request_to("/mcp/file/editor"));
  // Only the first open_file asked for a preview; listing, saving and closing made no such
  // request.
  EXPECT_EQ(hub_.count("/mcp/presentation_preview"), 1u);

  hub_.answer("/mcp/presentation_preview", 500, "deck gone");
  const Json failed = route("open_file", R"({"presentation_url":"U"})");
  EXPECT_EQ(failed["isError"], true);
  EXPECT_TRUE(unstamped(failed).starts_with("HTTP 500 ")) << text(failed);
  // A failed open must not offer the tools, because there is no open deck to run them on.
  EXPECT_EQ(text(failed).find("Its editing tools"), std::string::npos);
}

TEST_F(GoogleDeckFileTools, FileCallRunsThePresentationTool) {
  // A standing answer, since three of the cases below inspect the deck.
  hub_.answer("/mcp/file/inspect", 200, R"({"presentation_url":"U"})");
  struct Case {
    const char* arguments;
    const char* inspect_body;  // nullptr: refused with `error`
    const char* error;
  };
  // read_slides asks with an empty slide list and no thumbnails. render_slide asks for a thumbnail
  // of its one slide, unless a shape is named: then the trimmed shape goes out as image_shape and
  // thumbnails are off. A presentation_url inside args loses to the one beside the tool, so
  // "other" does not appear in the request. The remaining cases are refused for a missing slide,
  // an empty list of edits and an unknown tool.
  const Case cases[] = {
      {R"({"tool":"read_slides"})", R"({"file_path":null,"preview_ref":null,"presentation_url":"U","slides":[],"thumbnails":false})", ""},
      {R"({"tool":"render_slide","args":{"slide":2}})", R"({"file_path":null,"preview_ref":null,"presentation_url":"U","slides":[2],"thumbnails":true})", ""},
      {R"({"tool":"render_slide","args":{"slide":2,"shape":" s1 ","presentation_url":"other"}})",
       R"({"file_path":null,"image_shape":"s1","preview_ref":null,"presentation_url":"U","slides":[2],"thumbnails":false})", ""},
      {R"({"tool":"render_slide","args":{}})", nullptr, "render_slide needs slide (a slide number from read_slides)."},
      {R"({"tool":"edit_slides","args":{"edits":[]}})", nullptr, "edit_slides needs at least one edit."},
      {R"({"tool":"set_text"})", nullptr,
       "set_text is not a Google Slides editor tool; the tools are read_slides, render_slide and edit_slides."},
  };
  std::size_t inspected = 0;
  for (const Case& c : cases) {
    Json arguments = parse(c.arguments);
    // The deck is added here so that the table holds only what differs between the cases.
    arguments["presentation_url"] = "U";
    const Json result = route("file_call", arguments);
    if (c.inspect_body) {
      EXPECT_EQ(result["isError"], false) << c.arguments;
      // The count goes up by one for each accepted case. It is checked before the last body is
      // read, as back() on an empty list would be undefined.
      ASSERT_EQ(bodies("/mcp/file/inspect").size(), ++inspected);
      EXPECT_EQ(bodies("/mcp/file/inspect").back(), parse(c.inspect_body)) << c.arguments;
    } else {
      EXPECT_EQ(result["isError"], true) << c.arguments;
      EXPECT_EQ(unstamped(result), c.error) << c.arguments;
    }
  }
  // Three accepted cases made three requests, so the refused ones stopped before asking the Hub.
  EXPECT_EQ(hub_.count("/mcp/file/inspect"), 3u);
  // Without a tool string (the schema asks for one first).
  EXPECT_EQ(editor_call("file_call", R"({"presentation_url":"U"})").error(), "tool is required.");
  // A tool that is not a string is treated like a missing one.
  EXPECT_EQ(editor_call("file_call", R"({"presentation_url":"U","tool":5})").error(), "tool is required.");
}

}  // namespace
}  // namespace pelnor::mcp::tools::test

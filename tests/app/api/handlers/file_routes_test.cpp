// The file and deck routes against scripted targets: which target a body names, the chart
// list with its session marks, loading a chart into a fresh session, commits and what they show,
// the open sessions, and the editor, project and chart-template routes.
#include <gtest/gtest.h>

#include "base/fs.h"

#include "api/handlers/bridge_charts.h"
#include "bridge/bridge_ops.h"
#include "google/targets/commit_route.h"
#include "testing/log_capture.h"
#include "tests/app/api/handlers/file_routes_fixture.h"

namespace pelnor::api::handlers {
namespace {

TEST_F(FileRoutes, SessionsWithNothingOpenIsTheEmptyReport) {
  const Answer a = get("/mcp/file/sessions");
  EXPECT_EQ(a.status, 200);
  // The body is compared as text, so this also fixes the key order and requires that empty lists
  // and the null presentation are written out, not left away.
  EXPECT_EQ(a.body, R"({"active_presentation":null,"editor_page":false,"google_slides":{"open_in_chrome":[],"sessions":[]},"sessions":[]})");
  // Where a page hosts the Hub's editor, the assistant's tools keep its road.
  fake_->editor_page = true;
  EXPECT_EQ(json_of(get("/mcp/file/sessions")).at("editor_page"), true);
}

// Both a deck and a file are scripted, so a wrong choice of target still finds something to list
// and shows up in the reply instead of as a failed lookup.
TEST_F(FileRoutes, ChartsTargetChoice) {
  add_deck();
  add_file();
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string target;  // "deck", "file" or the failure text
  };
  // The path is pasted into JSON text without escaping, which works as long as the test home has
  // no quotes or backslashes in its name.
  const std::string path = deck_path_;
  // For the 404 case the fake would cut the address at its first slash and complain about the id
  // "https:". The expected text quotes the whole address instead, so the route words this refusal
  // itself and keeps only the status.
  const std::vector<Case> cases = {
      {"a deck address wins over a file", R"({"file_path":")" + path + R"(","presentation_url":"gslides:d1"})", 200, "deck"},
      {"a blank address leaves a gslides preview_ref", R"({"presentation_url":"  ","preview_ref":" gslides:d1"})", 200,
       "deck"},
      {"a blank address leaves the file", R"({"presentation_url":" ","file_path":")" + path + R"("})", 200, "file"},
      {"a whole chart reference lists its deck", R"({"preview_ref":"pptx-file:f1/256/4"})", 200, "file"},
      {"an empty body", "{}", 400, "Pass file_path (an absolute path to a .pptx) or preview_ref."},
      {"a deck address as preview_ref is a file id", R"({"preview_ref":"https://docs.google.com/presentation/d/d1/edit"})",
       404,
       R"({"refused":"unknown preview_ref \"https://docs.google.com/presentation/d/d1/edit\": Hub knows no )"
       R"(presentation by it (a preview_ref names a deck that inspect_presentation, list_charts or )"
       R"(open_presentation_preview read in this Hub). Pass file_path, the deck's absolute path, instead."})"},
      {"an address that names no deck", R"({"presentation_url":"https://example.com/x"})", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fake and its counter keeps growing, so the value before the request is
    // what the later check compares with.
    const int reads = fake_->packages_read;
    const Answer a = post("/mcp/file/charts", c.body);
    ASSERT_EQ(a.status, c.status) << a.body;
    if (c.status != 200) {
      // An empty target means that only the status is fixed and the wording is left open.
      if (!c.target.empty()) {
        EXPECT_EQ(a.body, c.target);
      }
      continue;
    }
    const Json reply = json_of(a);
    if (c.target == "deck") {
      EXPECT_EQ(reply.at("preview_ref"), "gslides:d1");
      EXPECT_EQ(reply.at("presentation_url"), "https://docs.google.com/presentation/d/d1/edit");
      EXPECT_EQ(fake_->packages_read, reads) << "the file is not read";
    } else {
      EXPECT_EQ(reply.at("preview_ref"), "pptx-file:f1");
      EXPECT_EQ(reply.at("file_path"), path);
    }
  }
}

TEST_F(FileRoutes, DeckChartsCountEditablePicturesAndMarkSessions) {
  add_deck();
  // The key equals the chart_ref of the third picture from add_deck, which is how the listing ties
  // the session to items[2].
  fake_->gslides.sessions["gslides:d1/s2/img3"] = {"chart-file-x", true, ""};
  const Answer a = post("/mcp/file/charts", R"({"presentation_url":"gslides:d1"})");
  ASSERT_EQ(a.status, 200) << a.body;
  const Json reply = json_of(a);
  // All three pictures are counted, but only img1 and img3 are editable, which gives two charts.
  // The slide count of 3 is the deck's own number, not the two slides that hold pictures.
  EXPECT_EQ(reply.at("pictures"), 3);
  EXPECT_EQ(reply.at("charts"), 2);
  EXPECT_EQ(reply.at("slides"), 3);
  EXPECT_EQ(reply.at("title"), "Q3 review");
  const Json& items = reply.at("items");
  // A picture with no session has neither key at all; a false value here would fail the test.
  EXPECT_FALSE(items[0].contains("editing"));
  EXPECT_FALSE(items[0].contains("unwritten_changes"));
  EXPECT_EQ(items[2].at("editing"), true);
  EXPECT_EQ(items[2].at("unwritten_changes"), true);
}

TEST_F(FileRoutes, ExtensionSessionsNameTheirSlidesPictures) {
  add_deck();
  auto state = app_bridge_state(app());
  state->extension_connected = true;
  windows::BrowserConnection connection;
  connection.connection_id = "conn-1";
  // The connection and the sessions below carry the same bridge id, which links a browser session
  // to a live connection.
  connection.bridge_id = "bridge-1";
  connection.syncing = false;
  (*state->browser_connections.lock())->insert_or_assign("conn-1", connection);
  const auto add_session = [&](std::string id, std::optional<std::string> deck, std::optional<std::string> slide) {
    windows::BrowserSession session;
    session.bridge_id = "bridge-1";
    session.session_id = id;
    session.presentation_id = std::move(deck);
    session.slide_id = std::move(slide);
    // Stamped with the bridge's own clock, so the session is fresh when the listing looks at it.
    session.last_seen_ms = bridge::now_ms(*state);
    (*state->browser_sessions.lock())->insert_or_assign(id, session);
  };
  // Only the first session names both deck d1 and a slide with pictures. The second has a slide id
  // that also exists in d1 but belongs to d9, and the third names no slide, so neither may mark a
  // picture.
  add_session("on-s2", "d1", "s2");
  add_session("other-deck", "d9", "s1");
  add_session("no-slide", "d1", std::nullopt);
  const Json items = items_of(post("/mcp/file/charts", R"({"presentation_url":"gslides:d1"})"));
  EXPECT_FALSE(items[0].contains("open_in_chrome_editor"));
  // The mark goes by slide, not by picture: img2 and img3 both lie on s2, so both get it, although
  // img2 is not editable.
  EXPECT_EQ(items[1].at("open_in_chrome_editor"), "ce:on-s2");
  EXPECT_EQ(items[2].at("open_in_chrome_editor"), "ce:on-s2");
}

TEST_F(FileRoutes, DeckWithoutPicturesAndGoogleFailures) {
  DeckPictures empty;
  empty.title = "Blank";
  empty.slides = 1;
  fake_->decks["d2"] = empty;
  // The failure is stored as the deck's result, so the 404 below comes from the script and not
  // from an id the fake does not know.
  fake_->decks["gone"] = std::unexpected(ApiFailure{404, "Google Slides could not find that presentation."});
  const Json reply = json_of(post("/mcp/file/charts", R"({"presentation_url":"gslides:d2"})"));
  EXPECT_EQ(reply.at("pictures"), 0);
  EXPECT_EQ(reply.at("charts"), 0);
  // A deck without pictures still answers with an empty array, so a reader of the reply can loop
  // over items without checking for the key.
  EXPECT_EQ(reply.at("items"), Json::array());
  const Answer failed = post("/mcp/file/charts", R"({"preview_ref":"gslides:gone"})");
  EXPECT_EQ(failed.status, 404);
  EXPECT_EQ(failed.body, "Google Slides could not find that presentation.");
}

TEST_F(FileRoutes, FileChartsListPicturesWithSessionsAndRecoverySources) {
  add_file();
  // The key is made of file id, slide id and shape id: 4 is the shape number add_file gives its
  // chart picture. The false flag makes a session that is open with nothing to write.
  fake_->pptx.sessions["pptx-file:f1/256/4"] = {"chart-file-a", false, deck_path_};
  fake_->office_lock = true;
  const Answer a = post("/mcp/file/charts", R"({"file_path":")" + deck_path_ + R"("})");
  ASSERT_EQ(a.status, 200) << a.body;
  const Json reply = json_of(a);
  EXPECT_EQ(reply.at("file_name"), "q3.pptx");
  EXPECT_EQ(reply.at("slides"), 2);
  EXPECT_EQ(reply.at("pictures"), 2);
  EXPECT_EQ(reply.at("charts"), 1);
  EXPECT_EQ(reply.at("open_in_powerpoint"), true);
  const Json& chart = reply.at("items")[0];
  EXPECT_EQ(chart.at("chart_ref"), "pptx-file:f1/256/4");
  // Editing and unwritten changes are separate facts: an open session sets the first to true even
  // while the second is false.
  EXPECT_EQ(chart.at("editing"), true);
  EXPECT_EQ(chart.at("unwritten_changes"), false);
  EXPECT_FALSE(chart.contains("recover_from"));
  const Json& plain = reply.at("items")[1];
  EXPECT_EQ(plain.at("editable"), false);
  EXPECT_FALSE(plain.contains("editing"));
  // The plain picture is named "revenue.png", and add_file puts a chart PNG of that name in the
  // deck's folder, so the listing offers that file as its source. The real chart above gets no
  // such hint.
  EXPECT_EQ(plain.at("recover_from"), (home_.home() / "revenue.png").string());
}

TEST_F(FileRoutes, LoadReplacesAnOpenSessionOnlyOnceThePictureIsFound) {
  const std::string ref = "pptx-file:f1/256/4";
  // The old label is one the fake's counter never produces, so a different renderer in the reply
  // proves that a new session was opened.
  fake_->pptx.sessions[ref] = {"chart-file-old", true, "/decks/q3.pptx"};
  const Answer a = post("/mcp/file/load", R"({"chart_ref":"f1/256/4","chart_data":{"chartType":"bar"}})");
  ASSERT_EQ(a.status, 200) << a.body;
  const Json reply = json_of(a);
  EXPECT_EQ(reply.at("chart_ref"), ref) << "the prefix is added";
  EXPECT_EQ(reply.at("status"), "loaded");
  EXPECT_NE(reply.at("renderer"), "chart-file-old");
  EXPECT_EQ(fake_->pptx.sessions.at(ref).label, reply.at("renderer").get<std::string>());

  // A picture that is gone leaves the session (and its unwritten edits) open.
  fake_->pptx.locate_failures[ref] = {404, "slide 1 has no picture with shape id 4."};
  // The session is now the one the first load opened. Locating fails before anything is closed, so
  // the order locate, close, open is what keeps its edits from being lost.
  const Answer gone = post("/mcp/file/load", R"({"chart_ref":"pptx-file:f1/256/4","chart_data":{}})");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "slide 1 has no picture with shape id 4.");
  ASSERT_TRUE(fake_->pptx.sessions.contains(ref));
  EXPECT_TRUE(fake_->pptx.sessions.at(ref).unwritten);
  const Json sessions = json_of(get("/mcp/file/sessions"));
  // Exactly one session means that the first load replaced the old one under the same key and the
  // failed load neither removed nor added any.
  ASSERT_EQ(sessions.at("sessions").size(), 1u);
  EXPECT_EQ(sessions.at("sessions")[0].at("unwritten_changes"), true);
}

TEST_F(FileRoutes, LoadOfADeckChartIsListedAsEditing) {
  add_deck();
  // The leading space is deliberate: the reply and both reports must carry the trimmed reference,
  // or the session would not match its picture in the listing.
  const Answer a = post("/mcp/file/load", R"({"chart_ref":" gslides:d1/s1/img1","chart_data":{"chartType":"pie"}})");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(json_of(a).at("chart_ref"), "gslides:d1/s1/img1");
  const Json item = items_of(post("/mcp/file/charts", R"({"preview_ref":"gslides:d1"})"))[0];
  EXPECT_EQ(item.at("editing"), true);
  // True because the fake's opener enters a loaded chart as unwritten, the state in which a commit
  // still has to put it in the deck.
  EXPECT_EQ(item.at("unwritten_changes"), true);
  const Json sessions = json_of(get("/mcp/file/sessions"));
  EXPECT_EQ(sessions.at("google_slides").at("sessions")[0].at("chart_ref"), "gslides:d1/s1/img1");
}

TEST_F(FileRoutes, LoadRefusals) {
  // An open session under the reference used by the first three cases shows that bad chart data
  // does not cost the user the chart being edited.
  fake_->pptx.sessions["pptx-file:f1/256/4"] = {"chart-file-old", true, ""};
  struct Case {
    std::string body;
    std::string message;
  };
  // An array, a string and null are each refused, so only a JSON object passes as chart data. The
  // last two cases have good data and a bad reference: one without enough parts for a .pptx chart,
  // one Slides reference that lacks its image id.
  const std::vector<Case> cases = {
      {R"({"chart_ref":"f1/256/4","chart_data":[1]})", "chart_data must be a chartData object."},
      {R"({"chart_ref":"f1/256/4","chart_data":"bar"})", "chart_data must be a chartData object."},
      {R"({"chart_ref":"f1/256/4","chart_data":null})", "chart_data must be a chartData object."},
      {R"({"chart_ref":"chart-1","chart_data":{}})",
       "chart-1 is not a presentation chart ref. Expected pptx-file:<file>/<slide id>/<shape id>, as returned by "
       "list_charts with file_path."},
      {R"({"chart_ref":"gslides:d1/s1","chart_data":{}})",
       "\"d1/s1\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image id>, as "
       "list_charts returns."},
  };
  for (const Case& c : cases) {
    const Answer a = post("/mcp/file/load", c.body);
    EXPECT_EQ(a.status, 400) << c.body;
    EXPECT_EQ(a.body, c.message) << c.body;
  }
  // The fake notes a reference as soon as locate is called, so an empty list shows that the .pptx
  // target was not asked at all.
  EXPECT_TRUE(fake_->pptx.located.empty()) << "refused before anything is located";
  EXPECT_EQ(fake_->pptx.sessions.at("pptx-file:f1/256/4").label, "chart-file-old");
}

TEST_F(FileRoutes, CommitTargetsAndShownForms) {
  struct Case {
    const char* name;
    std::string body;
    std::string target;
    std::optional<std::string> deck;  // what the deck commit is asked to open
  };
  // The order shown here is a deck address that is not blank, then preview_ref, then the first
  // chart reference. The deck text is passed on as written, with or without the "gslides:" prefix,
  // and stays unset when only chart references name the deck.
  const std::vector<Case> cases = {
      {"preview_ref decides before chart_refs", R"({"preview_ref":"pptx-file:f1","chart_refs":["gslides:d1/s/i"]})",
       "pptx", std::nullopt},
      {"the first chart reference names a deck", R"({"chart_refs":["gslides:d1/s/i","pptx-file:f1/1/2"]})", "gslides",
       std::nullopt},
      {"a blank address leaves a gslides preview_ref", R"({"presentation_url":" ","preview_ref":"gslides:d1"})",
       "gslides", "gslides:d1"},
      {"a deck address", R"({"presentation_url":"d1","file_path":"/x.pptx"})", "gslides", "d1"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that commits[0] below belongs to the request just sent.
    fake_->commits.clear();
    const Answer a = post("/mcp/file/commit", c.body);
    EXPECT_EQ(a.status, 200) << c.name << a.body;
    ASSERT_EQ(fake_->commits.size(), 1u) << c.name;
    EXPECT_EQ(fake_->commits[0].first, c.target) << c.name;
    // The deck commit is handed the request the Hub builds from the body.
    if (c.target == "gslides") {
      EXPECT_EQ(google::targets::file_commit_gslides_request(fake_->commits[0].second).target, c.deck) << c.name;
    }
  }

  struct Shown {
    Json report;
    base::Result<bool> shown;
    bool dry_run;
    std::optional<std::string> expected;
  };
  const Json written{{"file_path", "/decks/q3.pptx"}, {"written", true}};
  // The key shown appears only when the report says written and names a file, and the request was
  // no dry run. The fourth row reports written although dry_run is set, so the request's flag has
  // to decide there. A window that cannot open the file does not fail the commit; its reason goes
  // into the text.
  const std::vector<Shown> shown = {
      {written, true, false, "workspace"},
      {written, false, false, "workspace, already open"},
      {written, base::fail("the editor window is closed"), false, "no (the editor window is closed)"},
      {written, true, true, std::nullopt},
      {Json{{"written", true}}, true, false, std::nullopt},
      {Json{{"file_path", "/decks/q3.pptx"}, {"written", false}}, true, false, std::nullopt},
  };
  for (const Shown& c : shown) {
    fake_->commit_report = c.report;
    fake_->shown = c.shown;
    // Both branches carry the closing brace, so the body is complete JSON either way.
    const std::string body = std::string(R"({"file_path":"/decks/q3.pptx","dry_run":)") + (c.dry_run ? "true}" : "false}");
    const Json reply = json_of(post("/mcp/file/commit", body));
    if (c.expected) {
      // The default "" turns an absent key into a failed comparison that prints the reply, instead
      // of an exception.
      EXPECT_EQ(reply.value("shown", ""), *c.expected) << reply.dump();
    } else {
      EXPECT_FALSE(reply.contains("shown")) << reply.dump();
    }
  }
}

TEST_F(FileRoutes, CommitFailuresPassOnUnchanged) {
  fake_->commit_report = std::unexpected(ApiFailure{409, "/decks/q3.pptx changed on disk while the commit ran."});
  const Answer a = post("/mcp/file/commit", R"({"file_path":"/decks/q3.pptx"})");
  EXPECT_EQ(a.status, 409);
  EXPECT_EQ(a.body, "/decks/q3.pptx changed on disk while the commit ran.");
  // After a failed commit the editor must not be asked to show the file.
  EXPECT_TRUE(fake_->files_shown.empty());
  // A deck on a read-only file system is the assistant's to copy elsewhere, not a fault of the Hub.
  fake_->commit_report = std::unexpected(ApiFailure{500, "could not create /decks/q3.pptx: " + base::errno_text(EROFS)});
  // Unlike the 409 above, this failure is rewritten: the 500 becomes 422 with a refusal the caller
  // can act on. The scripted text is built with errno_text, so it has the wording the platform
  // gives for EROFS.
  const Answer read_only = post("/mcp/file/commit", R"({"file_path":"/decks/q3.pptx"})");
  EXPECT_EQ(read_only.status, 422);
  EXPECT_EQ(json_of(read_only)["refused"],
            "/decks/q3.pptx cannot be written: its folder is on a read-only file system; nothing was written. Copy the "
            "deck to a folder you can write to and send the call again with that file_path.");
}

TEST_F(FileRoutes, EditorChecksTheActionAfterSignIn) {
  // The capture has to exist before the request, or the two sign-in lines would be missed.
  testing::LogCapture log;
  fake_->editor_answer = Json{{"opened", true}};
  const Answer ok = post("/mcp/file/editor", R"({"action":"open","file_path":"/p/a.docx"})");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, R"({"opened":true})");
  EXPECT_TRUE(log.contains("[mcp-editor] open request: checking sign-in"));
  EXPECT_TRUE(log.contains("[mcp-editor] open request: signed in after "));

  // Action names are case-sensitive: "open" was accepted above and "Open" is not.
  const Answer wrong = post("/mcp/file/editor", R"({"action":"Open","file_path":"/p/a.docx"})");
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body, "Unknown action Open.");
  // Still one call, the valid one, so the refused action never reached the editor window.
  ASSERT_EQ(fake_->editor_calls.size(), 1u);

  fake_->editor_answer = base::fail("Hub's main window closed before answering.");
  const Answer failed = post("/mcp/file/editor", R"({"action":"tools","file_path":"/p/a.docx"})");
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(failed.body, "Hub's main window closed before answering.");
}

TEST_F(FileRoutes, ChartTemplatesResolveNeverFails) {
  // No name is a normal case, answered with an empty style that changes nothing.
  const Answer none = post("/mcp/chart_templates/resolve", "{}");
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body, R"({"ok":true,"style":{}})");
  const Answer unknown = post("/mcp/chart_templates/resolve", R"({"name":"Brand"})");
  // An unknown name is reported inside a 200 reply through ok and error, so callers must look at
  // ok and not at the status. Only the start of the message is fixed.
  EXPECT_EQ(unknown.status, 200);
  const Json reply = json_of(unknown);
  EXPECT_EQ(reply.at("ok"), false);
  EXPECT_TRUE(reply.at("error").get<std::string>().starts_with("No chart template \"Brand\"")) << unknown.body;
  // A body that is not an object is treated like one without a name.
  EXPECT_EQ(post("/mcp/chart_templates/resolve", "[1]").body, R"({"ok":true,"style":{}})");
}

TEST_F(FileRoutesSignedOut, OnlyDryRunsAndListsGoWithoutAnAccount) {
  const Answer dry = post("/mcp/file/commit", R"({"file_path":"/decks/q3.pptx","dry_run":true})");
  EXPECT_EQ(dry.status, 200);
  EXPECT_EQ(post("/mcp/file/commit", R"({"file_path":"/decks/q3.pptx"})").status, 401);
  // The one commit is the dry run. The real commit was stopped by the 401 before it reached the
  // target.
  EXPECT_EQ(fake_->commits.size(), 1u);

  testing::LogCapture log;
  // "Open" would give 400 to a signed-in caller, so the 401 shows that sign-in is checked before
  // the action. The log line repeats the action as it was sent, because it is written before
  // either check.
  EXPECT_EQ(post("/mcp/file/editor", R"({"action":"Open","file_path":"/p/a.docx"})").status, 401);
  EXPECT_TRUE(log.contains("[mcp-editor] Open request: checking sign-in"));
  EXPECT_FALSE(log.contains("signed in after"));

  // Loading needs an account even though it only opens a session, whereas the project list below
  // is answered without one.
  EXPECT_EQ(post("/mcp/file/load", R"({"chart_ref":"f1/256/4","chart_data":{}})").status, 401);
  const Answer projects = post("/mcp/file/projects", "{}");
  EXPECT_EQ(projects.status, 200);
  EXPECT_TRUE(json_of(projects).at("projects").is_array());
}

}  // namespace
}  // namespace pelnor::api::handlers

// The inspection, thumbnail, creation, preview and chart-defaults routes against scripted Google
// and file targets: the thumbnail cap and its note, image shapes, the five creation paths with
// their titles and "shown", the preview's target order and refusals, and ids that would leave
// their request path.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/fs.h"
#include "pptx_file/package.h"
#include "testing/shell/fake_control_panel.h"
#include "tests/app/api/handlers/file_routes_fixture.h"
#include "tests/app/api/handlers/tool_calls.h"

namespace pelnor::api::handlers {
namespace {

// Leaving out url keeps image_content_url empty, so a text box has no picture address at all,
// while "pic" below carries one.
google::GslidesElement element(std::string id, std::string kind, std::optional<std::string> url = std::nullopt) {
  google::GslidesElement e;
  e.object_id = std::move(id);
  e.kind = std::move(kind);
  e.image_content_url = std::move(url);
  return e;
}

// A deck "deck14" of 14 slides "p1".."p14"; slide 2 has a text box "tb" and a picture "pic".
google::GslidesDeck deck_of_14() {
  google::GslidesDeck deck;
  deck.presentation_id = "deck14";
  deck.title = "Fourteen";
  // Counting from 1 makes the id and the number agree, while a reply's array counts from 0:
  // slides[2] is "p3", slides[9] is "p10" and slides[10] is "p11".
  for (std::size_t i = 1; i <= 14; ++i) {
    google::GslidesSlide slide;
    slide.object_id = "p" + std::to_string(i);
    slide.number = i;
    if (i == 2) {
      // No other slide has elements, so a request limited to other slides cannot find "tb" or
      // "pic".
      slide.elements = {element("tb", "text_box"), element("pic", "picture", "https://lh3.googleusercontent.com/x")};
    }
    deck.slides.push_back(std::move(slide));
  }
  return deck;
}

class FileRoutesGoogle : public FileRoutes {
 protected:
  // The base set-up runs first, and the deck is then added on top of whatever it prepared. Tests
  // that need another state change the fake themselves afterwards.
  void SetUp() override {
    FileRoutes::SetUp();
    fake_->full_decks["deck14"] = deck_of_14();
  }
};

TEST_F(FileRoutesGoogle, InspectThumbnailsStopAtTenWithANote) {
  // "p3" lies among the first ten slides, so its refusal falls inside the cap. The slide must keep
  // its place and carry the reason, and the whole request must still answer 200.
  fake_->thumbnail_failures["p3"] = {403, "Hub needs permission to read this file."};
  const Answer a = post("/mcp/file/inspect", R"({"presentation_url":"gslides:deck14","thumbnails":true})");
  ASSERT_EQ(a.status, 200) << a.body;
  const Json reply = json_of(a);
  const Json& slides = reply.at("slides");
  ASSERT_EQ(slides.size(), 14u);
  EXPECT_EQ(slides[0].at("thumbnail_png"), "/thumbs/p1.png");
  EXPECT_EQ(slides[2].at("thumbnail_error"), "Hub needs permission to read this file.");
  EXPECT_TRUE(slides[9].contains("thumbnail_png"));
  EXPECT_FALSE(slides[10].contains("thumbnail_png"));
  // The refused "p3" counts too: "p1" to "p10" were asked for, one of them failed, and no eleventh
  // slide was tried to make up for it.
  EXPECT_EQ(fake_->thumbnails_made.size(), 10u);
  // The skipped count is the slides described less the cap: 14 - 10 = 4.
  EXPECT_EQ(reply.at("note"), "thumbnails for the first 10 slides only; pass slides to pick others (4 skipped).");
  // at() throws on a missing key, so this asks for a revision_id that is present and null, not one
  // left out.
  EXPECT_EQ(reply.at("revision_id"), nullptr);
  EXPECT_EQ(reply.at("title"), "Fourteen");
  EXPECT_EQ(reply.at("preview_ref"), "gslides:deck14");
  EXPECT_EQ(reply.at("presentation_url"), "https://docs.google.com/presentation/d/deck14/edit");

  // Emptied so that the list compared below holds the second request alone. Its three picks are
  // under the cap, so slide 14 gets a thumbnail and no note appears: the cap counts the slides
  // asked for, not their numbers.
  fake_->thumbnails_made.clear();
  const Json three =
      json_of(post("/mcp/file/inspect", R"({"preview_ref":"gslides:deck14","thumbnails":true,"slides":[2,5,14]})"));
  EXPECT_EQ(three.at("slides").size(), 3u);
  EXPECT_EQ(fake_->thumbnails_made, (std::vector<std::string>{"p2", "p5", "p14"}));
  EXPECT_FALSE(three.contains("note"));
}

TEST_F(FileRoutesGoogle, InspectImageShapes) {
  struct Case {
    std::string body;
    std::string key;
    std::string value;
  };
  // The two refusals differ in what was found. "tb" is on a described slide but is no picture.
  // "pic" is a picture on slide 2, and the request covers slides 1 and 3, so it counts as not
  // found.
  const std::vector<Case> cases = {
      {R"({"presentation_url":"gslides:deck14","image_shape":"tb"})", "image_error",
       "Shape tb is not an image, so it has no picture of its own; look at the slide instead."},
      {R"({"presentation_url":"gslides:deck14","image_shape":"pic","slides":[1,3]})", "image_error",
       "No shape pic on the slides asked for; read_slides lists the shape ids."},
  };
  for (const Case& c : cases) {
    const Json reply = json_of(post("/mcp/file/inspect", c.body));
    // The default "" turns a missing key into a plain mismatch that prints the body, where at()
    // would throw and end the loop.
    EXPECT_EQ(reply.value(c.key, ""), c.value) << c.body;
  }
  // Both refusals must be decided from the deck's description, before any image is asked for.
  EXPECT_TRUE(fake_->images_fetched.empty());

  const Json stored = json_of(post("/mcp/file/inspect", R"({"presentation_url":"gslides:deck14","image_shape":"pic"})"));
  // Stops here with the whole reply printed, since the next line would throw without the key.
  ASSERT_TRUE(stored.contains("image_png")) << stored.dump();
  const std::filesystem::path png = stored.at("image_png").get<std::string>();
  // The stored name is built from the shape id, so asking again for the same shape aims at the
  // same path. The blocked case below relies on that.
  EXPECT_EQ(png.filename(), "image-pic-content.png");
  EXPECT_TRUE(std::filesystem::is_regular_file(png));

  // A folder where the picture goes: the system's reason alone follows the fixed text.
  std::filesystem::remove(png);
  // A file cannot be renamed over a directory, which gives EISDIR, and the child keeps the
  // directory from being removed as an empty one.
  std::filesystem::create_directories(png / "inside");
  const Json blocked = json_of(post("/mcp/file/inspect", R"({"presentation_url":"gslides:deck14","image_shape":"pic"})"));
  EXPECT_EQ(blocked.value("image_error", ""), "Could not store the image: " + base::errno_text(EISDIR));
  // The name is cleared so that the next failure can come from the fetch alone and not from the
  // folder.
  std::filesystem::remove_all(png);

  // A failed fetch hands its message on unchanged, without the "Could not store the image" text
  // that marks a failure to write.
  fake_->image = std::unexpected(ApiFailure{502, "refusing to fetch image bytes from a non-Google host: x"});
  const Json failed = json_of(post("/mcp/file/inspect", R"({"presentation_url":"gslides:deck14","image_shape":"pic"})"));
  EXPECT_EQ(failed.at("image_error"), "refusing to fetch image bytes from a non-Google host: x");
}

// A local deck's slides are drawn and its pictures stored as a deck's are fetched from Google:
// no page of the Hub's editor shows them in this build.
TEST_F(FileRoutesGoogle, InspectOfAFileDrawsItsSlidesAndStoresItsPictures) {
  add_file();
  // 257 is the id of the file's second slide. One slide that cannot be drawn must not cost the
  // other its thumbnail.
  fake_->slide_picture_failures = {257};
  // The space in " 4" must not matter: the picture is found and stored under "4", as the file name
  // checked below shows.
  const Answer a = post("/mcp/file/inspect", R"({"preview_ref":"pptx-file:f1","thumbnails":true,"image_shape":" 4"})");
  ASSERT_EQ(a.status, 200) << a.body;
  const Json reply = json_of(a);
  EXPECT_EQ(reply.at("file_name"), "q3.pptx");
  EXPECT_EQ(reply.at("preview_ref"), "pptx-file:f1");
  const Json& slides = reply.at("slides");
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[0].at("thumbnail_png"), "/thumbs/f1-256.png");
  EXPECT_EQ(slides[1].at("thumbnail_error"), "slide 257 could not be drawn");
  // One inner list means both slides were asked for in a single call, unlike a Google deck, where
  // each slide's thumbnail is recorded by itself.
  EXPECT_EQ(fake_->slide_pictures_asked, (std::vector<std::vector<std::uint32_t>>{{256, 257}}));
  EXPECT_FALSE(reply.contains("note"));
  // The picture shape's own image, as the file holds it.
  ASSERT_TRUE(reply.contains("image_png")) << a.body;
  const std::filesystem::path png = reply.at("image_png").get<std::string>();
  EXPECT_EQ(png.filename(), "image-4-content.png");
  EXPECT_EQ(png.parent_path().filename(), "pptx-f1");
  EXPECT_EQ(base::read_file(png, 1 << 20).value(), fx::chart_png(fx::chart_json()));

  struct Case {
    std::string body;
    std::string error;
  };
  // A shape is looked up by its id, so the word "Chart" finds nothing. The advice names
  // inspect_presentation here, where the same refusal for a Google deck names read_slides.
  const Case cases[] = {
      {R"({"preview_ref":"pptx-file:f1","image_shape":"5","slides":[1]})",
       "No shape 5 on the slides asked for; inspect_presentation lists the shape ids."},
      {R"({"preview_ref":"pptx-file:f1","image_shape":"Chart"})",
       "No shape Chart on the slides asked for; inspect_presentation lists the shape ids."},
  };
  for (const Case& c : cases) EXPECT_EQ(json_of(post("/mcp/file/inspect", c.body)).value("image_error", ""), c.error) << c.body;

  // A deck the renderer cannot load leaves every described slide with the reason; without
  // thumbnails nothing is drawn.
  fake_->slide_pictures_failure = ApiFailure{400, "the presentation could not be read: bad slide"};
  // This request names the deck by file_path instead of its ref and picks slide 2 alone, so the
  // single slide described must carry the renderer's reason, while the reply is still JSON with
  // its slides.
  const Json failed = json_of(post("/mcp/file/inspect", R"({"file_path":")" + deck_path_ + R"(","thumbnails":true,"slides":[2]})"));
  ASSERT_EQ(failed.at("slides").size(), 1u);
  EXPECT_EQ(failed.at("slides")[0].at("thumbnail_error"), "the presentation could not be read: bad slide");
  const Json plain = json_of(post("/mcp/file/inspect", R"({"preview_ref":"pptx-file:f1"})"));
  // Searching the text for the common prefix rules out both thumbnail_png and thumbnail_error on
  // every slide at once.
  EXPECT_EQ(plain.dump().find("thumbnail_"), std::string::npos);
  // The two askings are the first request and the one that failed. The image_shape cases and the
  // plain inspection add none.
  EXPECT_EQ(fake_->slide_pictures_asked.size(), 2u);
  // This list belongs to Google thumbnails, so an entry here would mean a local file had been sent
  // down the Google road.
  EXPECT_TRUE(fake_->thumbnails_made.empty());
  EXPECT_EQ(post("/mcp/file/inspect", "{}").body, "Pass file_path (an absolute path to a .pptx) or preview_ref.");
}

// The assistant's presentation tools on a local deck, called through the tool router as the MCP
// adapter calls them, on a Hub whose editor page is scripted and on one without that page.
class LocalDeckTools : public ChartHandlers {
 protected:
  // The clock is held while the call runs: none of these calls waits on a timer, but the Hub's
  // steps before the page (finding the file's workspace) have time limits of their own, which a
  // clock moving by itself could run through while the machine is busy.
  Json route(std::string name, Json arguments) {
    // Both settings are read before the clock is stopped, so that the last step can put back the
    // pair the fixture had and later steps of a test find the clock unchanged.
    const bool moving = clock_.auto_advance();
    const auto grace = clock_.auto_advance_grace();
    clock_.set_auto_advance(false);
    // The app is pumped in short turns while the call is under way, so work that it queues on the
    // app can run and the call can finish.
    Json result = call_tool_pumping(std::move(name), std::move(arguments), [this] { app_->pump(5ms); });
    clock_.set_auto_advance(moving, grace);
    return result;
  }
  static std::string text(const Json& result) { return tool_result_text(result); }
};

TEST_F(LocalDeckTools, AScriptedEditorPageKeepsTheCallsAndWithoutItTheHubAnswersThem) {
  home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  const std::string deck = (home_.home() / "q3.pptx").string();
  // Shape 4 reaches its image through the relationship "rIdImg". The image is made from chart
  // JSON, which is why the Hub later describes it as a chart and counts it as editable.
  fx::Parts parts = fx::deck({fx::picture(4, "Chart", "rIdImg")}, {fx::rel("rIdImg", "image", "../media/image1.png")},
                             {{"ppt/media/image1.png", fx::chart_png(fx::chart_json())}});
  // The first part is the content types list. It is replaced by one that declares the png
  // extension, because a package must give a content type for each part it holds, the added image
  // included.
  parts[0].second = fx::content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
  ASSERT_TRUE(base::write_file_atomic(deck, pptx_file::pptx_package_write(fx::package_of(parts)).value()));

  auto panel = testing::FakeControlPanel::attach(app());
  // The reply is the same whatever is asked, so this text in an answer proves that the page was
  // the one to give it.
  panel->set_reply([](const Json&) { return Json{{"ok", true}, {"text", "read by the page"}}; });
  const Json paged = route("inspect_presentation", Json{{"file_path", deck}});
  EXPECT_TRUE(text(paged).starts_with("read by the page")) << paged.dump();
  // One request for one call: the Hub passed the tool on once, under its own name.
  ASSERT_EQ(panel->requests().size(), 1u);
  EXPECT_EQ(panel->requests()[0].at("tool"), "inspect_presentation");
  // The page is still attached, yet its fixed text is not what comes back: a retired ref is
  // refused and not answered by the page.
  EXPECT_TRUE(text(route("list_charts", Json{{"preview_ref", "pptx-file:abc"}})).starts_with("pptx-file:* refs are retired."));

  // Without the page the Hub's own routes answer, and the page's road is not taken.
  panel.reset();
  const Json native = route("inspect_presentation", Json{{"file_path", deck}});
  EXPECT_EQ(native.at("isError"), false) << native.dump();
  // The Hub answers with the canonical path, so the expected text is resolved the same way. A
  // symbolic link in the temporary home would otherwise make the two differ.
  EXPECT_TRUE(text(native).starts_with("file_path: " + *base::canonical_path_text(deck) + "\npreview_ref: pptx-file:"))
      << text(native);
  EXPECT_NE(text(native).find("\n  #4 \"Chart\" halvestrom_chart "), std::string::npos) << text(native);
  const Json listed = route("list_charts", Json{{"file_path", deck}});
  EXPECT_NE(text(listed).find("\ncharts: 1 editable of 1 pictures"), std::string::npos) << text(listed);
}

TEST_F(FileRoutesGoogle, SlideThumbnail) {
  const Answer a = post("/mcp/gslides/thumbnail", R"({"presentation_url":"gslides:deck14","slide_id":"p3"})");
  ASSERT_EQ(a.status, 200) << a.body;
  // The whole body is compared, so an added or missing key fails as well. The number 3 is worked
  // out from the id "p3", which is all the request gives.
  EXPECT_EQ(a.body, R"({"png_path":"/thumbs/p3.png","revision_id":null,"slide":3,"slide_id":"p3"})");
  // Slide ids are matched with their case: the deck has "p3", so "P3" is a 404 that repeats the id
  // as it was asked for.
  const Answer other_case = post("/mcp/gslides/thumbnail", R"({"presentation_url":"gslides:deck14","slide_id":"P3"})");
  EXPECT_EQ(other_case.status, 404);
  EXPECT_EQ(other_case.body, "the presentation has no slide P3.");
  // With a single slide asked for, the failure becomes the answer's own status and body. In an
  // inspection it would be a field on that slide.
  fake_->thumbnail_failures["p4"] = {429, "Google is busy."};
  const Answer busy = post("/mcp/gslides/thumbnail", R"({"presentation_url":"gslides:deck14","slide_id":"p4"})");
  EXPECT_EQ(busy.status, 429);
  EXPECT_EQ(busy.body, "Google is busy.");
}

TEST_F(FileRoutesGoogle, CreatePaths) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> creation;
    // No value means that the reply must not have the key at all, which is what the two cases that
    // make a document expect.
    std::optional<std::string> shown;
  };
  const std::string long_title(300, 'x');
  // Titles and template names are trimmed first: "  " becomes the default title, " Q3 " becomes
  // "Q3" and " Memo " becomes "Memo". A title of 300 characters is cut to 200. A template copied
  // without a title passes on an empty one, with no default put in.
  const std::vector<Case> cases = {
      {"a blank document", R"({"document":true})", {"document", "Untitled document"}, std::nullopt},
      {"a blank title", R"({"title":"  "})", {"presentation", "Untitled presentation"}, "sidebar"},
      {"a long title", R"({"title":")" + long_title + R"("})", {"presentation", std::string(200, 'x')}, "sidebar"},
      {"a Docs-only template", R"({"template":" Memo "})", {"docs copy", "Memo", ""}, std::nullopt},
      {"a Slides template", R"({"template":"Pitch","title":" Q3 "})", {"slides copy", "Pitch", "Q3"}, "sidebar"},
  };
  // The body does not say which kind a template is. "Memo" is marked here and becomes a document
  // copy, while "Pitch" is not and becomes a presentation copy.
  fake_->docs_only_templates = {"Memo"};
  for (const Case& c : cases) {
    // Emptied for each case, so the count of one below shows that this request took exactly one of
    // the creation paths.
    fake_->creations.clear();
    const Answer a = post("/mcp/gslides/create", c.body);
    ASSERT_EQ(a.status, 200) << c.name << a.body;
    ASSERT_EQ(fake_->creations.size(), 1u) << c.name;
    EXPECT_EQ(fake_->creations[0], c.creation) << c.name;
    const Json reply = json_of(a);
    if (c.shown) {
      EXPECT_EQ(reply.value("shown", ""), *c.shown) << c.name;
    } else {
      EXPECT_FALSE(reply.contains("shown")) << c.name;
    }
  }
  // The presentation exists by the time it is to be shown, so a failed preview is told in "shown",
  // with its reason in brackets, and not as a failed creation.
  fake_->registered = std::unexpected(ApiFailure{500, "the preview window is gone"});
  EXPECT_EQ(json_of(post("/mcp/gslides/create", "{}")).at("shown"), "no (the preview window is gone)");
}

TEST_F(FileRoutesGoogle, CreateAFileFromATemplate) {
  fake_->creations.clear();
  // The body asks for a file and a document at once. The file path wins, and the attempt is
  // recorded although the answer is a refusal, so the ending is judged after the path has been
  // chosen and trimmed.
  const Answer refused = post("/mcp/gslides/create", R"({"file_path":" /p/notes.docx ","document":true})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "file_path must end in .pptx.");
  ASSERT_EQ(fake_->creations.size(), 1u);
  EXPECT_EQ(fake_->creations[0], (std::vector<std::string>{"pptx", "", "/p/notes.docx"})) << "path 1, trimmed";

  // With the write now scripted to succeed, only the showing varies: shown gives "workspace", not
  // shown leaves the key out, and an error gives "no" with the reason.
  fake_->pptx_written = Json{{"file_path", "/p/deck.pptx"}, {"slides", 1}, {"template", "Blank"}};
  EXPECT_EQ(json_of(post("/mcp/gslides/create", R"({"file_path":"/p/deck.pptx"})")).at("shown"), "workspace");
  fake_->shown = false;
  EXPECT_FALSE(json_of(post("/mcp/gslides/create", R"({"file_path":"/p/deck.pptx"})")).contains("shown"));
  fake_->shown = base::fail("no editor");
  EXPECT_EQ(json_of(post("/mcp/gslides/create", R"({"file_path":"/p/deck.pptx"})")).at("shown"), "no (no editor)");
}

TEST_F(FileRoutesGoogle, PreviewTargetOrder) {
  fake_->documents["doc1"] = Json{{"documentId", "doc1"}};
  fake_->registered = Json{{"preview_ref", "gslides:deck14"}, {"reused", false}};
  // All three targets are given and the document is taken. The empty decks_registered below shows
  // that the deck was not opened as well.
  const Answer doc = post("/mcp/presentation_preview",
                          R"({"document_url":"gdocs:doc1","presentation_url":"gslides:deck14","file_path":"/a.pptx"})");
  ASSERT_EQ(doc.status, 200) << doc.body;
  const Json shown = json_of(doc);
  EXPECT_EQ(shown.at("title"), "Google Doc");
  EXPECT_EQ(shown.at("preview_ref"), "gdocs:doc1");
  EXPECT_EQ(shown.at("document_url"), "https://docs.google.com/document/d/doc1/edit");
  EXPECT_TRUE(fake_->decks_registered.empty());

  // A document_url of spaces counts as not given, so the choice falls through to the presentation.
  const Answer deck = post("/mcp/presentation_preview", R"({"document_url":"  ","presentation_url":"gslides:deck14"})");
  EXPECT_EQ(deck.status, 200);
  EXPECT_EQ(fake_->decks_registered, std::vector<std::string>{"gslides:deck14"});

  struct Case {
    std::string body;
    std::string message;
  };
  const std::string markdown =
      "Hub's file tools don't work on Markdown files. Use read_markdown, find_in_markdown, edit_markdown and "
      "write_markdown (file_path and project as list_files gives them), or your own file tools; Hub reloads the "
      "file in its pane when it changes.";
  // The order of the checks shows in the first case: "notes/README.MD" is relative too, but the
  // Markdown advice comes before the demand for an absolute path. The ending is matched in either
  // case, and a blank presentation_url does not hide the file_path.
  const std::vector<Case> refusals = {
      {R"({"file_path":"notes/README.MD"})", markdown},
      {R"({"file_path":"/p/a.markdown","presentation_url":" "})", markdown},
      {R"({"file_path":"relative.pptx"})", "file_path must be absolute; got relative.pptx."},
      {"{}", "file_path or presentation_url is required."},
  };
  for (const Case& c : refusals) {
    const Answer a = post("/mcp/presentation_preview", c.body);
    EXPECT_EQ(a.status, 400) << c.body;
    EXPECT_EQ(a.body, c.message) << c.body;
  }
}

TEST_F(FileRoutesGoogle, DotIdsMakeNoRequest) {
  // The count is taken before the requests, so the check at the end measures what they add and not
  // what was read earlier.
  const std::size_t reads = fake_->decks_read.size();
  // As a segment of a URL path, "." is dropped and ".." removes the segment before it, so a
  // request built with such an id would go to a different address.
  for (const char* id : {".", ".."}) {
    const Answer doc = post("/mcp/presentation_preview", std::string(R"({"document_url":"gdocs:)") + id + "\"}");
    EXPECT_EQ(doc.status, 400) << id;
    // The same kind of id is refused with 400 by the preview, but here it gives the ordinary empty
    // answer, because this route reports no defaults instead of an error.
    const Answer target =
        post("/mcp/chart_defaults/for_target", std::string(R"({"preview_ref":"gslides:)") + id + "\"}");
    EXPECT_EQ(target.status, 200);
    EXPECT_EQ(target.body, R"({"brand_style":null,"chart_defaults_id":null})");
  }
  EXPECT_TRUE(fake_->documents_read.empty());
  EXPECT_EQ(fake_->decks_read.size(), reads);
}

TEST_F(FileRoutesGoogle, ChartDefaultsForTargetNeverFails) {
  // A local file, a link that is no presentation, a document, and JSON that is an array and not an
  // object: each must end in the same two nulls with status 200.
  const std::vector<std::string> bodies = {
      R"({"file_path":"/p/deck.pptx"})",
      R"({"presentation_url":"https://example.com/nothing"})",
      R"({"document_url":"gdocs:doc9"})",
      R"([1,2])",
  };
  for (const std::string& body : bodies) {
    const Answer a = post("/mcp/chart_defaults/for_target", body);
    EXPECT_EQ(a.status, 200) << body;
    EXPECT_EQ(a.body, R"({"brand_style":null,"chart_defaults_id":null})") << body;
  }
  EXPECT_TRUE(fake_->decks_read.empty()) << "no deck is read for a file or a document";
}

TEST_F(FileRoutesSignedOut, GoogleRoutesThatNeedAnAccount) {
  // This fixture is not the one that adds the deck, so it is added here. Without it the last two
  // requests would have no deck to answer from.
  fake_->full_decks["deck14"] = deck_of_14();
  EXPECT_EQ(post("/mcp/gslides/create", R"({"document":true})").status, 401);
  // An empty body gives 400 when signed in, as the preview's refusals show. The 401 here means
  // that the account is checked before the target.
  EXPECT_EQ(post("/mcp/presentation_preview", "{}").status, 401);
  EXPECT_TRUE(fake_->creations.empty());
  // The thumbnail and inspection routes do not ask for the account themselves: with a deck that
  // can be read they answer 200.
  EXPECT_EQ(post("/mcp/gslides/thumbnail", R"({"presentation_url":"gslides:deck14","slide_id":"p1"})").status, 200);
  EXPECT_EQ(post("/mcp/file/inspect", R"({"presentation_url":"gslides:deck14"})").status, 200);
}

}  // namespace
}  // namespace pelnor::api::handlers

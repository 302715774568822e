// The tools/call router: what it refuses, what it stamps, where it sends a call and which
// pictures it attaches, against the fake Hub.
#include "base/encode.h"
#include "base/image.h"
#include "mcp/tools/dev_tool_forward.h"
#include "mcp/tools/dev_tool_names.h"
#include "mcp/tools/editor_tools.h"
#include "mcp/tools/tool_result.h"
#include "mcp/tools/write_report.h"
#include "tests/mcp/router_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

const std::string kRetired = "pptx-file:* refs are retired. " + std::string(kLocalEditingText);

TEST(DevToolNames, TheSixNamesExactly) {
  for (const char* name : {"list_dir", "read_file", "write_file", "edit_file", "search_files", "run_shell"}) {
    EXPECT_TRUE(dev_tool_name_is(name)) << name;
  }
  for (const char* name : {"", "List_dir", "list_dir ", "read_files", "run", "open_file", "file_call"}) {
    EXPECT_FALSE(dev_tool_name_is(name)) << name;
  }
}

using ToolRouting = RouterFixture;

TEST_F(ToolRouting, DeveloperNamesAreRefusedUnstampedWithoutTheHub) {
  for (const char* name : {"list_dir", "read_file", "write_file", "edit_file", "search_files", "run_shell"}) {
    const Json result = route(name, R"({"path":"/etc"})");
    EXPECT_EQ(result, (Json{{"content", Json::array({Json{{"type", "text"}, {"text", std::string("Unknown tool: ") + name}}})},
                            {"isError", true}}));
  }
  EXPECT_TRUE(log().empty());
}

// A developer build installs the schema lookup; the product never does.
class DevToolForwarding : public RouterFixture {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    dev_tool_forwarding_set([](std::string_view name) -> std::optional<Json> {
      if (name != "run_shell") return std::nullopt;
      return parse(R"({"type":"object","properties":{"command":{"type":"string"},"cwd":{"type":"string"},)"
                   R"("timeout_s":{"type":"integer"}},"required":["command","cwd"],"additionalProperties":false})");
    });
  }
  void TearDown() override {
    dev_tool_forwarding_set(nullptr);
    RouterFixture::TearDown();
  }
};

TEST_F(DevToolForwarding, CallsArePostedWithTheirTimeOutAndAnswerWithTheReply) {
  reply("POST", "/mcp/dev/tool", R"({"ok":true,"text":"{\n  \"exit_code\": 0\n}","duration_ms":4})");
  const Json done = route("run_shell", R"({"command":"true","cwd":"/p"})");
  EXPECT_EQ(done, (Json{{"content", Json::array({Json{{"type", "text"}, {"text", "{\n  \"exit_code\": 0\n}"}}})},
                        {"isError", false}}));
  EXPECT_EQ(bodies("/mcp/dev/tool"), std::vector<Json>{parse(R"({"tool":"run_shell","args":{"command":"true","cwd":"/p"}})")});

  reply("POST", "/mcp/dev/tool", R"({"ok":false,"error":"cwd is required.","duration_ms":0})");
  EXPECT_EQ(text(route("run_shell", R"({"command":"true","cwd":"/q"})")), "cwd is required.");
  reply("POST", "/mcp/dev/tool", R"({"ok":false,"duration_ms":0})");
  EXPECT_EQ(text(route("run_shell", R"({"command":"true","cwd":"/q"})")), "The dev tool failed.");

  const Json refused = route("run_shell", R"({"command":"true"})");
  EXPECT_EQ(refused["isError"], true);
  EXPECT_TRUE(text(refused).starts_with("[run_shell]")) << text(refused);
  EXPECT_EQ(bodies("/mcp/dev/tool").size(), 3u);  // the refused call sent nothing

  struct Case {
    const char* arguments;
    long long seconds;
  };
  for (const Case& c : {Case{"{}", 150}, Case{R"({"timeout_s":0})", 30}, Case{R"({"timeout_s":45})", 75},
                        Case{R"({"timeout_s":900})", 630}, Case{R"({"timeout_s":-1})", 150},
                        Case{R"({"timeout_s":"60"})", 150}, Case{R"({"timeout_s":2.5})", 150}}) {
    EXPECT_EQ(dev_tool_forward_timeout(parse(c.arguments)).count(), c.seconds) << c.arguments;
  }
}

TEST_F(ToolRouting, ChecksAndUnknownNamesAreStamped) {
  const Json schema = route("create_chart", R"({"type":"pie","chartRef":"x"})");
  EXPECT_EQ(schema["isError"], true);
  EXPECT_TRUE(unstamped(schema).starts_with("[create_chart]"));
  const Json capability = route("save_chart_as", R"({"chart_ref":"ce:1"})");
  EXPECT_EQ(capability["isError"], true);
  EXPECT_TRUE(unstamped(capability).starts_with("save_chart_as is unsupported on ce charts.\n"));
  // A gated tool outside acceptance is neither checked nor served: the dispatcher's refusal.
  const Json gated = route("place_chart", R"({"chart_ref":5,"surprise":true})");
  EXPECT_EQ(gated["isError"], true);
  EXPECT_EQ(unstamped(gated), "Unknown tool: place_chart");
  const Json unknown = route("no_such_tool", R"({"anything":1})");
  EXPECT_EQ(unknown["isError"], true);
  EXPECT_EQ(unstamped(unknown), "Unknown tool: no_such_tool");
  EXPECT_TRUE(log().empty());
}

TEST_F(ToolRouting, RetiredFileReferences) {
  struct Case {
    const char* tool;
    const char* arguments;
    bool refused;
  };
  const Case cases[] = {
      {"get_chart_state", R"({"chart_ref":"pptx-file:/d/a.pptx#3"})", true},
      {"list_charts", R"({"preview_ref":"pptx-file:abc"})", true},
      {"update_presentation", R"({"edits":[{"chart_ref":"pptx-file:1","ops":[{"tool":"edit_chart","args":{}}]}]})", true},
      {"update_presentation", R"({"edits":[{"chart_ref":"pptx-file","ops":[{"tool":"edit_chart","args":{}}]}]})", false},
      // With a Google target the call goes on to the dispatcher.
      {"list_charts", R"({"preview_ref":"pptx-file:abc","presentation_url":"https://docs.google.com/p"})", false},
  };
  for (const Case& c : cases) {
    const Json result = route(c.tool, c.arguments);
    EXPECT_EQ(result["isError"], true) << c.arguments;
    if (c.refused) {
      EXPECT_EQ(text(result), kRetired) << c.arguments;
    } else {
      EXPECT_NE(unstamped(result), kRetired) << c.arguments;
    }
  }
  // The last case reached the Hub's chart listing of the deck.
  ASSERT_EQ(bodies("/mcp/file/charts").size(), 1u);
  EXPECT_EQ(bodies("/mcp/file/charts")[0]["presentation_url"], "https://docs.google.com/p");
}

// Where the Hub says that no page hosts its editor, a local deck's presentation tools and its
// pptx-file: references take the Hub's own routes; where a page does, the editor's road stays.
TEST_F(ToolRouting, LocalDecksTakeTheHubsRoutesWithoutAnEditorPage) {
  hub_.answer("/mcp/file/inspect", 200, R"({"file_path":"/d/q.pptx","slides":[{"slide":1,"slide_id":256}]})");
  hub_.answer("/mcp/file/charts", 200, R"({"file_path":"/d/q.pptx","items":[]})");
  hub_.answer("/mcp/op", 200, R"({"ok":true,"details":{}})");
  struct Case {
    const char* tool;
    const char* arguments;
    const char* route;  // where the call went without a page
  };
  const Case cases[] = {
      {"inspect_presentation", R"({"file_path":"/d/q.pptx"})", "/mcp/file/inspect"},
      {"inspect_presentation", R"({"preview_ref":"pptx-file:abc"})", "/mcp/file/inspect"},
      {"list_charts", R"({"file_path":"/d/q.pptx"})", "/mcp/file/charts"},
      {"list_charts", R"({"preview_ref":"pptx-file:abc"})", "/mcp/file/charts"},
      {"get_chart_state", R"({"chart_ref":"pptx-file:abc/256/4"})", "/mcp/op"},
  };
  for (const bool page : {true, false}) {
    hub_.answer("/mcp/file/sessions", 200, Json{{"editor_page", page}}.dump());
    hub_.answer("/mcp/file/editor", 200, R"({"ok":true,"text":"from the page"})");
    for (const Case& c : cases) {
      const std::size_t before = hub_.count(c.route), editor = hub_.count("/mcp/file/editor");
      const Json result = route(c.tool, c.arguments);
      if (page) {
        EXPECT_EQ(hub_.count(c.route), before) << c.tool << " " << c.arguments;
        if (std::string_view(c.arguments).find("file_path") != std::string_view::npos) {
          EXPECT_EQ(hub_.count("/mcp/file/editor"), editor + 1) << c.tool;
          EXPECT_TRUE(text(result).starts_with("from the page")) << text(result);
        } else {
          EXPECT_EQ(text(result), kRetired) << c.arguments;
        }
      } else {
        EXPECT_EQ(result["isError"], false) << c.tool << ": " << text(result);
        EXPECT_EQ(hub_.count(c.route), before + 1) << c.tool << " " << c.arguments;
        EXPECT_EQ(hub_.count("/mcp/file/editor"), editor) << c.tool;
      }
    }
  }
  // A Hub that does not say keeps the editor's road.
  hub_.answer("/mcp/file/sessions", 200, R"({"sessions":[]})");
  EXPECT_EQ(text(route("list_charts", R"({"preview_ref":"pptx-file:abc"})")), kRetired);
}

TEST_F(ToolRouting, APreviewWithoutAnEditorPageShowsTheSlideInline) {
  hub_.answer("/mcp/file/sessions", 200, R"({"editor_page":false})");
  hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"pptx-file:f1","file_path":"/d/q.pptx","slides":3,"reused":false})");
  const std::string picture = png("slide-2.png");
  hub_.answer("/mcp/file/inspect", 200, Json{{"slides", Json::array({Json{{"slide", 2}, {"thumbnail_png", picture}}})}}.dump());
  const Json shown = route("open_presentation_preview", R"({"file_path":"/d/q.pptx","slide":2})");
  ASSERT_EQ(shown["isError"], false) << shown.dump();
  ASSERT_EQ(shown["content"].size(), 2u);
  EXPECT_EQ(shown["content"][0]["type"], "image");
  EXPECT_EQ(shown["content"][0]["data"], base::base64_encode(testing::read_bytes(picture)));
  const std::string caption = unstamped(Json{{"content", Json::array({shown["content"][1]})}});
  EXPECT_TRUE(caption.starts_with("preview_ref: pptx-file:f1\nfile_path: /d/q.pptx\nslides: 3\nstatus: registered in "
                                  "Hub's preview; no preview window is shown in this build"))
      << caption;
  EXPECT_NE(caption.find("\npicture: slide 2 above, as Hub draws it\npng_path: " + picture), std::string::npos) << caption;
  EXPECT_EQ(bodies("/mcp/presentation_preview").back(), parse(R"({"file_path":"/d/q.pptx","slide":2})"));
  EXPECT_EQ(bodies("/mcp/file/inspect").back(), parse(R"({"file_path":"/d/q.pptx","slides":[2],"thumbnails":true})"));

  // Without a picture the preview still answers, and says why there is none; a file without
  // slides is not drawn.
  hub_.answer("/mcp/file/inspect", 200, R"({"slides":[{"slide":1,"thumbnail_error":"slide 1 could not be drawn"}]})");
  const Json undrawn = route("open_presentation_preview", R"({"file_path":"/d/q.pptx"})");
  EXPECT_EQ(images(undrawn), 0u);
  EXPECT_NE(text(undrawn).find("\npicture: unavailable (slide 1 could not be drawn)"), std::string::npos) << text(undrawn);
  EXPECT_EQ(bodies("/mcp/file/inspect").back()["slides"], Json::array({1}));
  hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"doc:1","file_path":"/d/a.docx","slides":null})");
  const std::size_t inspected = hub_.count("/mcp/file/inspect");
  EXPECT_EQ(images(route("open_presentation_preview", R"({"file_path":"/d/a.docx"})")), 0u);
  EXPECT_EQ(hub_.count("/mcp/file/inspect"), inspected);
  // A refused preview is the call's error.
  hub_.answer("/mcp/presentation_preview", 401, "sign in first");
  EXPECT_EQ(route("open_presentation_preview", R"({"file_path":"/d/q.pptx"})")["isError"], true);
}

// The slide's picture comes at max_edge on its longer edge, 640 unless asked, and never larger
// than the file the Hub drew; the schema bounds the edge as inspect_presentation's.
TEST_F(ToolRouting, APreviewAttachesItsSlideAtMaxEdge) {
  hub_.answer("/mcp/file/sessions", 200, R"({"editor_page":false})");
  hub_.answer("/mcp/presentation_preview", 200, R"({"preview_ref":"pptx-file:f1","file_path":"/d/q.pptx","slides":3})");
  // A slide-like picture: flat areas and an edge, drawn as the Hub's thumbnails are.
  base::Image slide{1280, 720, std::vector<std::uint8_t>(std::size_t{1280} * 720 * 4, 255)};
  for (std::size_t i = 0; i < slide.rgba.size(); i += 4) {
    if ((i / 4) % 1280 < 400) slide.rgba[i] = slide.rgba[i + 1] = 40;
  }
  const std::vector<std::uint8_t> encoded = base::encode_png(slide).value();
  const std::string file = (home_.home() / "slide-2.png").string();
  testing::write_bytes(file, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
  hub_.answer("/mcp/file/inspect", 200, Json{{"slides", Json::array({Json{{"slide", 2}, {"thumbnail_png", file}}})}}.dump());

  struct Case {
    const char* arguments;
    std::uint32_t width, height;
    const char* size_line;
  };
  const Case cases[] = {
      {R"({"file_path":"/d/q.pptx","slide":2})", 640, 360,
       "size: 640x360 px attached (max_edge 640); the file at png_path is 1280x720 px"},
      {R"({"file_path":"/d/q.pptx","slide":2,"max_edge":300})", 300, 169,
       "size: 300x169 px attached (max_edge 300); the file at png_path is 1280x720 px"},
      {R"({"file_path":"/d/q.pptx","slide":2,"max_edge":1281})", 1280, 720,
       "size: 1280x720 px, the file's own (a picture is never enlarged)"},
  };
  for (const Case& c : cases) {
    const Json shown = route("open_presentation_preview", c.arguments);
    ASSERT_EQ(shown["isError"], false) << shown.dump();
    ASSERT_EQ(shown["content"][0]["type"], "image") << c.arguments;
    const std::string png = base::base64_decode(shown["content"][0]["data"].get<std::string>()).value();
    const base::Image got = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())).value();
    EXPECT_EQ(got.width, c.width) << c.arguments;
    EXPECT_EQ(got.height, c.height) << c.arguments;
    // Reduced by averaging: the dark band keeps its colour and its share of the width.
    EXPECT_EQ(got.rgba[0], 40) << c.arguments;
    EXPECT_EQ(got.rgba[(c.width - 1) * 4], 255) << c.arguments;
    const std::string caption = text(shown);
    EXPECT_NE(caption.find("\npng_path: " + file + "\n" + c.size_line + "\n"), std::string::npos) << caption;
    if (c.width == 1280) {
      EXPECT_EQ(png, std::string(encoded.begin(), encoded.end()));
    }
  }
  EXPECT_EQ(route("open_presentation_preview", R"({"file_path":"/d/q.pptx","max_edge":100})")["isError"], true);
  EXPECT_EQ(route("open_presentation_preview", R"({"file_path":"/d/q.pptx","max_edge":4096})")["isError"], true);
}

TEST_F(ToolRouting, DispatcherAnswersAreStamped) {
  reply("POST", "/mcp/op", R"({"ok":true,"details":{"b":1,"a":{"c":[1,2]}}})");
  const Json object = route("get_chart_state", R"({"chart_ref":"chart-1"})");
  EXPECT_EQ(object["isError"], false);
  EXPECT_TRUE(std::regex_match(text(object), std::regex(R"(\{"a":\{"c":\[1,2\]\},"b":1,"duration_ms":[0-9]+\})")))
      << text(object);
  reply("POST", "/mcp/op", R"({"ok":true,"details":[1]})");
  const Json array = route("get_chart_state", R"({"chart_ref":"chart-1"})");
  EXPECT_EQ(unstamped(array), "[\n  1\n]");

  // The stamp itself, on the texts the dispatcher may give.
  struct Case {
    const char* text;
    const char* stamped;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1,"duration_ms":7})"},
      {R"(  {"duration_ms":1})", R"({"duration_ms":7})"},
      {"{not json", "{not json"},
      {R"({"a":1} tail)", R"({"a":1} tail)"},
      {"[1,2]", "[1,2]\nduration_ms: 7"},
      {"status: ok", "status: ok\nduration_ms: 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(result_text_add_duration(c.text, 7), c.stamped) << c.text;
}

TEST_F(ToolRouting, InspectionPicturesWhenAsked) {
  const std::string first = png("s1.png"), second = png("s2.png"), shape = png("shape.png");
  const Json deck = {{"presentation_url", "https://docs.google.com/presentation/d/x/edit"},
                     {"slides", Json::array({Json{{"slide", 1}, {"slide_id", "a"}, {"thumbnail_png", first}},
                                             Json{{"slide", 2}, {"slide_id", "b"}, {"thumbnail_png", second}}})},
                     {"image_png", shape}};
  hub_.answer("/mcp/file/inspect", 200, deck.dump());
  const Json asked = route("inspect_presentation", R"({"presentation_url":"u","thumbnails":true})");
  EXPECT_EQ(asked["isError"], false);
  EXPECT_EQ(images(asked), 3u);
  // An image_shape asks for pictures even with thumbnails false.
  const Json shaped = route("inspect_presentation", R"({"presentation_url":"u","thumbnails":false,"image_shape":"s"})");
  EXPECT_EQ(images(shaped), 3u);
  EXPECT_EQ(shaped["content"][1], (Json{{"type", "text"}, {"text", "thumbnail " + first + ":"}}));
  const Json plain = route("inspect_presentation", R"({"presentation_url":"u","thumbnails":false})");
  EXPECT_EQ(images(plain), 0u);
  EXPECT_TRUE(unstamped(plain).starts_with("presentation_url: https://docs.google.com/presentation/d/x/edit\n"));
  EXPECT_EQ(bodies("/mcp/file/inspect")[2]["thumbnails"], false);
  // Asked as JSON, the answer stays one JSON object and carries the same pictures after it.
  const Json as_json = route("inspect_presentation", R"({"presentation_url":"u","thumbnails":true,"format":"json"})");
  EXPECT_EQ(images(as_json), 3u);
  EXPECT_EQ(base::json::parse(as_json["content"][0]["text"].get<std::string>()).value()["slides"], deck["slides"]);
  EXPECT_EQ(as_json["content"][1], (Json{{"type", "text"}, {"text", "thumbnail " + first + ":"}}));
}

// A slide filter is checked at input (a number from 1, the entry named) and against the deck:
// slides past its end are named with its count, an error when none of the filter is in it.
TEST_F(ToolRouting, SlideFiltersPastTheDeckAreNamed) {
  hub_.answer("/mcp/file/sessions", 200, R"({"editor_page":false})");
  hub_.answer("/mcp/file/inspect", 200,
              R"({"file_path":"/d/q.pptx","slide_count":48,"slides":[{"slide":48,"slide_id":300}]})");
  struct Case {
    const char* slides;
    bool is_error;
    const char* says;  // found in the text
  };
  const Case cases[] = {
      {"[0]", true, R"([inspect_presentation] argument "slides[0]" must be a slide number (1 or more), received 0.)"},
      {"[2,-1]", true, R"([inspect_presentation] argument "slides[1]" must be a slide number (1 or more), received -1.)"},
      {"[48,49,60,49]", false, "\nnote: the presentation has 48 slides; there are no slides 49, 60.\n"},
  };
  for (const Case& c : cases) {
    const std::string arguments = std::string(R"({"file_path":"/d/q.pptx","slides":)") + c.slides + "}";
    const Json out = route("inspect_presentation", arguments.c_str());
    EXPECT_EQ(out["isError"], c.is_error) << c.slides;
    EXPECT_NE(text(out).find(c.says), std::string::npos) << text(out);
  }
  EXPECT_EQ(hub_.count("/mcp/file/inspect"), 1u);  // the refused filters never reach the Hub

  hub_.answer("/mcp/file/inspect", 200, R"({"file_path":"/d/q.pptx","slide_count":48,"slides":[]})");
  const Json past = route("inspect_presentation", R"({"file_path":"/d/q.pptx","slides":[49]})");
  EXPECT_EQ(past["isError"], true);
  EXPECT_TRUE(text(past).starts_with("refused: the presentation has 48 slides; there is no slide 49.\n")) << text(past);
  const Json as_json = route("inspect_presentation", R"({"file_path":"/d/q.pptx","slides":[49],"format":"json"})");
  EXPECT_EQ(as_json["isError"], true);
}

TEST_F(ToolRouting, GatingFlagsOfPictures) {
  EXPECT_TRUE(router_attaches_thumbnails("inspect_presentation", parse(R"({"thumbnails":true})")));
  EXPECT_TRUE(router_attaches_thumbnails("inspect_presentation", parse(R"({"thumbnails":false,"image_shape":"x"})")));
  EXPECT_FALSE(router_attaches_thumbnails("inspect_presentation", parse(R"({"thumbnails":"true"})")));
  EXPECT_FALSE(router_attaches_thumbnails("update_presentation", parse(R"({"thumbnails":true})")));
  EXPECT_TRUE(router_shows_written_slides("update_presentation", parse(R"({})")));
  EXPECT_TRUE(router_shows_written_slides("update_presentation", parse(R"({"thumbnails":"false","dry_run":"true"})")));
  EXPECT_FALSE(router_shows_written_slides("update_presentation", parse(R"({"thumbnails":false})")));
  EXPECT_FALSE(router_shows_written_slides("update_presentation", parse(R"({"dry_run":true})")));
  EXPECT_FALSE(router_shows_written_slides("inspect_presentation", parse(R"({})")));
}

// A written update's text, as the Hub's commit reply makes it.
std::string written(const char* slides_changed) {
  Json commit = parse(R"({"presentation_url":"https://docs.google.com/presentation/d/d1/edit","written":true})");
  commit["slides_changed"] = parse(slides_changed);
  std::string out;
  for (const std::string& line : tool_write_report(commit)) out += (out.empty() ? "" : "\n") + line;
  return out;
}

TEST_F(ToolRouting, WrittenSlidesArePicturedFirstThreeOnly) {
  const std::string one = png("one.png"), two = png("two.png");
  hub_.answer("/mcp/file/inspect", 200,
              Json{{"presentation_url", "u"},
                   {"slides", Json::array({Json{{"slide", 2}, {"slide_id", "a"}, {"thumbnail_png", one}},
                                           Json{{"slide", 4}, {"slide_id", "b"}, {"thumbnail_png", two}}})}}
                  .dump());
  const std::string text5 = written("[2, 4, 6, 8, 10]");
  const Json result = rt_.block_on(written_update_result(*client_, text5, 12, true));
  EXPECT_EQ(result["isError"], false);
  EXPECT_EQ(bodies("/mcp/file/inspect"),
            std::vector<Json>{parse(R"({"file_path":null,"preview_ref":null,
                "presentation_url":"https://docs.google.com/presentation/d/d1/edit","slides":[2,4,6],"thumbnails":true})")});
  EXPECT_EQ(text(result), text5 + "\nthumbnail_png: " + one + "\nthumbnail_png: " + two + "\nduration_ms: 12");
  EXPECT_EQ(images(result), 2u);
}

TEST_F(ToolRouting, WrittenSlidesWithoutPictures) {
  // A failed inspection is noted before the duration; the update still succeeded.
  const std::string text2 = written("[1, 2]");
  const Json failed = rt_.block_on(written_update_result(*client_, text2, 5, true));
  EXPECT_EQ(failed["isError"], false);
  EXPECT_TRUE(text(failed).starts_with(text2 + "\nthumbnails: unavailable (HTTP 404 ")) << text(failed);
  EXPECT_TRUE(text(failed).ends_with(")\nduration_ms: 5")) << text(failed);
  const std::size_t asked = hub_.count("/mcp/file/inspect");
  EXPECT_EQ(asked, 1u);
  // Not asked for, or nothing changed: no inspection.
  EXPECT_EQ(text(rt_.block_on(written_update_result(*client_, text2, 5, false))), text2 + "\nduration_ms: 5");
  const std::string none = written("[]");
  EXPECT_EQ(text(rt_.block_on(written_update_result(*client_, none, 5, true))), none + "\nduration_ms: 5");
  EXPECT_EQ(hub_.count("/mcp/file/inspect"), asked);
}

}  // namespace
}  // namespace pelnor::mcp::tools::test

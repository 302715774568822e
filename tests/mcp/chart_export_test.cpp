// Chart pictures against the fake Hub: export_chart_png's request body and result lines, and
// render_chart_preview's size, request and inline picture.
#include "base/encode.h"
#include "mcp/tools/chart_preview.h"
#include "tests/mcp/chart_tools_fixture.h"
#include "testing/files.h"

namespace pelnor::mcp::tools::test {
namespace {

using ChartToolsExport = ChartToolsFixture;

// The table of arguments runs first, then one call whose chart_ref is not a string. The closing
// count of requests shows that this refused call never reached the Hub.
TEST_F(ChartToolsExport, RequestBodies) {
  struct Case {
    std::string args;
    std::string body;
  };
  // A preset supplies scale_factor and background_color, and a usable explicit value replaces its
  // own half: investor with scale 5 sends 5 but keeps #FFFFFF. Preset names are case-sensitive, so
  // "Board" adds nothing. Scales given as 2.0, -1 or "2" are dropped, and background 7 gives way
  // to board's #FFFFFF. An empty background and null dimensions still go out as given, and so does
  // a dimensions object with a string height.
  const Case cases[] = {
      {R"({"chart_ref":"chart-1"})", R"({"window_label":"chart-1"})"},
      {R"({"chart_ref":"chart-1","preset":"slide-dark"})",
       R"({"window_label":"chart-1","scale_factor":2,"background_color":"#0F172A"})"},
      {R"({"chart_ref":"chart-1","preset":"investor","scale_factor":5})",
       R"({"window_label":"chart-1","scale_factor":5,"background_color":"#FFFFFF"})"},
      {R"({"chart_ref":"chart-1","preset":"fpa","background_color":"#000"})",
       R"({"window_label":"chart-1","scale_factor":3,"background_color":"#000"})"},
      {R"({"chart_ref":"chart-1","preset":"Board"})", R"({"window_label":"chart-1"})"},
      {R"({"chart_ref":"chart-1","preset":"board","background_color":7})",
       R"({"window_label":"chart-1","scale_factor":2,"background_color":"#FFFFFF"})"},
      {R"({"chart_ref":"chart-1","scale_factor":2.0})", R"({"window_label":"chart-1"})"},
      {R"({"chart_ref":"chart-1","scale_factor":-1})", R"({"window_label":"chart-1"})"},
      {R"({"chart_ref":"chart-1","scale_factor":"2"})", R"({"window_label":"chart-1"})"},
      {R"({"chart_ref":"chart-1","scale_factor":12,"background_color":"","file_path":"/o/c.png","dimensions":null})",
       R"({"window_label":"chart-1","scale_factor":12,"background_color":"","file_path":"/o/c.png","dimensions":null})"},
      {R"({"chart_ref":"ce:s1","dimensions":{"width":800,"height":"x"}})",
       R"({"window_label":"ce:s1","dimensions":{"width":800,"height":"x"}})"},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/export_png", "{}");
    EXPECT_FALSE(call("export_chart_png", c.args).is_error) << c.args;
    // The recorded bodies pile up over the loop, so back() is this case's request. Both sides are
    // JSON values, so spacing in the sent text does not matter.
    EXPECT_EQ(bodies("/mcp/export_png").back(), parse(c.body)) << c.args;
  }
  EXPECT_EQ(call("export_chart_png", R"({"chart_ref":1})").text, "chart_ref is required.");
  EXPECT_EQ(bodies("/mcp/export_png").size(), std::size(cases));
}

TEST_F(ChartToolsExport, Replies) {
  // The space after the last colon belongs to the expected text: a reply without a usable path
  // still gives a png_path line, with nothing after it.
  const std::string head = "chart_ref: chart-1\nstatus: exported\npng_path: ";
  struct Case {
    std::string reply;
    std::string text;
  };
  // Sizes are printed in pairs. 1600 without a height, 1.5 beside 2, and 1600.5 beside 900 each
  // lose both lines. A png_path or note that is not a string counts as absent, and the call still
  // succeeds.
  const Case cases[] = {
      {R"({"png_path":"/p/c.png","width":1600,"height":900,"canvas_width":800,"canvas_height":450,"ok":true,"surface":"hub"})",
       head + "/p/c.png\nwidth: 1600\nheight: 900\ncanvas_width: 800\ncanvas_height: 450"},
      {"{}", head},
      {R"({"png_path":"/p/c.png","note":"n","width":1600,"canvas_width":1.5,"canvas_height":2})", head + "/p/c.png\nnote: n"},
      {R"({"png_path":7,"width":1600.5,"height":900,"note":3})", head},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/export_png", c.reply);
    const ChartToolOutcome out = call("export_chart_png", R"({"chart_ref":"chart-1"})");
    EXPECT_FALSE(out.is_error);
    EXPECT_EQ(out.text, c.text) << c.reply;
  }
  const std::string hint = " The chart is still rendering or already exporting: call wait_for_chart_ready on it, then retry once.";
  // The retry hint depends on the wording of the Hub's error, matched with case: the first two
  // texts earn it, "Timed Out" does not.
  for (const char* failure : {"png export timed out", "chart still rendering", "png export Timed Out"}) {
    reply("POST", "/mcp/export_png", failure, 500);
    const ChartToolOutcome out = call("export_chart_png", R"({"chart_ref":"chart-1"})");
    EXPECT_TRUE(out.is_error);
    EXPECT_TRUE(out.text.starts_with("export of chart-1 failed: HTTP 500 ")) << out.text;
    // The string_view makes this a comparison of characters; comparing the two const char* values
    // would compare addresses.
    EXPECT_EQ(out.text.ends_with(hint), std::string_view(failure) != "png export Timed Out") << out.text;
  }
}

class ChartToolsPreview : public ChartToolsFixture {
 protected:
  // Calls the tool function directly, so a failure arrives as the error of the Result and not as
  // an outcome with is_error set. The parsed arguments are a temporary that lives until block_on
  // has returned.
  base::Result<Json> preview(std::string args) {
    return rt_.block_on(tool_render_chart_preview(*client_, parse(args)));
  }
  std::string png_file() {
    const auto path = home_.home() / "preview.png";
    testing::write_bytes(path, png_bytes_);
    return path.string();
  }
  // chart_data is spliced in unquoted, so it must itself be valid JSON text.
  void canvas(const char* chart_data) { reply("GET", "/mcp/get", std::string(R"({"chart_data":)") + chart_data + "}"); }

  // The eight-byte PNG signature followed by filler that forms no image chunk. InlinePicture
  // expects it to be accepted, so the signature has to be enough and the image is not decoded.
  const std::string png_bytes_ = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
};

TEST(ChartToolsPreviewSize, EdgeAndScale) {
  struct Edge {
    const char* json;
    std::uint64_t edge;
  };
  // Whole numbers are clamped to 128..2048, so 100 becomes 128 and 5000 becomes 2048. A negative,
  // fractional, string or null value is not clamped but replaced by the default 640.
  for (const Edge& e : {Edge{"100", 128}, Edge{"5000", 2048}, Edge{"\"300\"", 640}, Edge{"-10", 640}, Edge{"300.5", 640},
                        Edge{"640.0", 640}, Edge{"1000", 1000}, Edge{"null", 640}}) {
    const Json v = parse(e.json);
    EXPECT_EQ(preview_max_edge(&v), e.edge) << e.json;
  }
  EXPECT_EQ(preview_max_edge(nullptr), 640u);
  struct Size {
    double w, h;
    std::uint64_t edge, pw, ph;
  };
  // The longer side is shrunk to the edge and a smaller canvas is never enlarged: 1920x1080 at 128
  // scales by 1/15 to 128x72, while 300x200 at 640 stays. Sides are rounded, 300.5 to 301, and
  // kept at 1 or more, since 1 * 0.128 would round to 0.
  for (const Size& s : {Size{1280, 720, 640, 640, 360}, Size{1280, 720, 2048, 1280, 720}, Size{1920, 1080, 128, 128, 72},
                        Size{1000, 1, 128, 128, 1}, Size{300, 200, 640, 300, 200}, Size{300.5, 200.4, 640, 301, 200},
                        Size{1e300, 0.5, 2048, 2048, 1}}) {
    const PreviewSize p = preview_size(s.w, s.h, s.edge);
    EXPECT_EQ(p.width, s.pw) << s.w << "x" << s.h;
    EXPECT_EQ(p.height, s.ph) << s.w << "x" << s.h;
  }
}

TEST_F(ChartToolsPreview, InlinePicture) {
  const std::string path = png_file();
  canvas(R"({"canvas":{"width":1920,"height":1080}})");
  // The reply names a real file on disk, because the tool opens png_path itself to build the
  // inline picture. Building the reply with Json escapes the path properly.
  reply("POST", "/mcp/export_png", Json{{"png_path", path}}.dump());
  const base::Result<Json> out = preview(R"({"chart_ref":"chart-1","max_edge":100,"background_color":"#fff"})");
  ASSERT_TRUE(out) << out.error();
  // The image item comes before the text. The reply carries no width or height, so the preview
  // line shows the requested 128x72, and max_edge shows the clamped 128 and not the caller's 100.
  const Json expected{{"content", Json::array({Json{{"type", "image"}, {"data", base::base64_encode(png_bytes_)}, {"mimeType", "image/png"}},
                                               Json{{"type", "text"},
                                                    {"text", "chart_ref: chart-1\npreview: 128x72px (max_edge=128; inline image above)\npng_path: " +
                                                                 path + "\nnote: check_chart reports clipping/collisions for a fraction of these tokens."}}})},
                      {"isError", false}};
  EXPECT_EQ(*out, expected);
  EXPECT_EQ(bodies("/mcp/export_png").at(0),
            parse(R"({"window_label":"chart-1","scale_factor":1,"dimensions":{"width":128,"height":72},"background_color":"#fff"})"));
}

TEST_F(ChartToolsPreview, SizesAndReplies) {
  struct Case {
    const char* args;
    std::optional<const char*> chart_data;  // nothing: the canvas lookup fails
    std::string reply_extra;
    std::string dimensions;
    std::string preview_line;
  };
  // A failed lookup, a zero width or a string width all fall back to 640x480. Sizes in the reply
  // change the printed line but not the request, and are judged one by one: width 1.5 is ignored
  // in favour of 1281 while height 9 is used.
  const Case cases[] = {
      {R"({"chart_ref":"c","max_edge":128})", R"({"canvas":{"width":1000,"height":1}})", "", R"({"width":128,"height":1})",
       "preview: 128x1px (max_edge=128; inline=false)"},
      {R"({"chart_ref":"c"})", R"({"canvas":{"width":300,"height":200}})", "", R"({"width":300,"height":200})",
       "preview: 300x200px (max_edge=640; inline=false)"},
      {R"({"chart_ref":"c","max_edge":"300"})", std::nullopt, "", R"({"width":640,"height":480})",
       "preview: 640x480px (max_edge=640; inline=false)"},
      {R"({"chart_ref":"c","max_edge":-10})", R"({"canvas":{"width":0,"height":500}})", "", R"({"width":640,"height":480})",
       "preview: 640x480px (max_edge=640; inline=false)"},
      {R"({"chart_ref":"c","max_edge":300.5})", R"({"canvas":{"width":"1920","height":1080}})", R"(,"width":700,"height":400)",
       R"({"width":640,"height":480})", "preview: 700x400px (max_edge=640; inline=false)"},
      {R"({"chart_ref":"c","max_edge":5000})", R"({"canvas":{"width":1280.5,"height":720}})", R"(,"width":1.5,"height":9)",
       R"({"width":1281,"height":720})", "preview: 1281x9px (max_edge=2048; inline=false)"},
  };
  for (const Case& c : cases) {
    // The case without chart data gets its fallback only if no canvas reply from an earlier case
    // is still waiting.
    if (c.chart_data) canvas(*c.chart_data);
    reply("POST", "/mcp/export_png", std::string(R"({"png_path":"/no/such.png")") + c.reply_extra + "}");
    Json args = parse(c.args);
    // With inline off the file is not opened, so a png_path that does not exist still succeeds.
    args["inline"] = false;
    const base::Result<Json> out = preview(args.dump());
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, (Json{{"content", Json::array({Json{{"type", "text"},
                                                         {"text", "chart_ref: c\n" + c.preview_line + "\npng_path: /no/such.png"}}})},
                          {"isError", false}}))
        << c.args;
    EXPECT_EQ(bodies("/mcp/export_png").back()["dimensions"], parse(c.dimensions)) << c.args;
  }
}

TEST_F(ChartToolsPreview, Failures) {
  const auto text_file = home_.home() / "notes.txt";
  testing::write_bytes(text_file, "not a picture");
  struct Case {
    std::string args;
    std::string reply;
    int status;
    std::string error;
  };
  // Inline is on by default, and the string "no" does not turn it off, so both of the first two
  // cases go on to read the file. A png_path that is not a string is an error here, although
  // export_chart_png accepts it. No canvas reply is set up, and that alone does not stop the
  // preview.
  const Case cases[] = {
      {R"({"chart_ref":"c"})", Json{{"png_path", text_file.string()}}.dump(), 200, "failed to read preview png: not a PNG file"},
      {R"({"chart_ref":"c","inline":"no"})", R"({"png_path":"/no/such.png"})", 200,
       "failed to read preview png: No such file or directory"},
      {R"({"chart_ref":"c"})", R"({"png_path":5})", 200, "preview export did not return a png_path."},
  };
  for (const Case& c : cases) {
    reply("POST", "/mcp/export_png", c.reply, c.status);
    const base::Result<Json> out = preview(c.args);
    ASSERT_FALSE(out) << c.args;
    EXPECT_EQ(out.error(), c.error);
  }
  const base::Result<Json> unnamed = preview(R"({"chart_ref":5})");
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error(), "chart_ref is required.");
  reply("POST", "/mcp/export_png", "png export timed out", 500);
  const base::Result<Json> slow = preview(R"({"chart_ref":"chart-1"})");
  ASSERT_FALSE(slow);
  EXPECT_TRUE(slow.error().starts_with("export of chart-1 failed: HTTP 500 ")) << slow.error();
  EXPECT_TRUE(slow.error().ends_with("then retry once.")) << slow.error();
}

TEST_F(ChartToolsPreview, ReferenceIsEncodedInTheLookupOnly) {
  reply("POST", "/mcp/export_png", R"({"png_path":"/p.png"})");
  ASSERT_TRUE(preview(R"({"chart_ref":"pptx-file:a/b c","inline":false})"));
  // The query value is percent-encoded, with the space as %20 and the slash as %2F; the JSON body
  // needs no such encoding and carries the reference as written.
  EXPECT_EQ(targets("/mcp/get"), (std::vector<std::string>{"/mcp/get?window_label=pptx-file%3Aa%2Fb%20c"}));
  EXPECT_EQ(bodies("/mcp/export_png").at(0)["window_label"], "pptx-file:a/b c");
}

}  // namespace
}  // namespace pelnor::mcp::tools::test

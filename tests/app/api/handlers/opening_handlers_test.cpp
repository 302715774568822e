// Starting, creating and opening charts in Hub windows over the local API.
#include "base/encode.h"
#include "handlers_fixture.h"
#include "windows/app_state.h"

namespace pelnor::api::handlers {
namespace {

// The lookups below take a window label and read what the Hub recorded for it. Each copies its
// value out while holding the lock, so a test can go on pumping the shell loop without blocking
// the Hub on that state.
class ChartHandlersOpening : public ChartHandlers {
 protected:
  Json boot_payload(const std::string& label) {
    auto payloads = state()->boot_payloads.lock();
    auto it = (*payloads)->find(label);
    return it == (*payloads)->end() ? Json() : it->second;
  }
  // A label with no entry gives the string "absent", because null is itself a recorded value: a
  // blank window taken by create_async has an entry holding null.
  Json chart_data(const std::string& label) {
    auto data = state()->mcp_chart_data.lock();
    auto it = (*data)->find(label);
    return it == (*data)->end() ? Json("absent") : it->second;
  }
  // An unknown label and a failed visibility query both count as not visible.
  bool visible(const std::string& label) {
    auto w = app().window(label);
    return w && w->is_visible().value_or(false);
  }
};

// The steps depend on their order: the blank window must exist before the first request, and that
// request uses it up, so the second one has to open another.
TEST_F(ChartHandlersOpening, CreateAsyncPicksTheSurfaceAndTheChartData) {
  // A blank window already open is taken before a new one opens.
  make_window("chart-00000000-blank");
  const Answer blank = post("/mcp/create_async", "{}");
  ASSERT_EQ(blank.status, 200) << blank.body;
  EXPECT_EQ(blank.body, R"({"chart_ref":"chart-00000000-blank","status":"unsaved","surface":"hub",)"
                        R"("window_label":"chart-00000000-blank"})");
  // Null rather than "absent" shows that taking the window registered it, though there was no
  // chart to store.
  EXPECT_EQ(chart_data("chart-00000000-blank"), Json(nullptr));
  // An empty chart_data with show is no chart data: the next blank window is a new one.
  const Json empty = json_of(post("/mcp/create_async", R"({"chart_data":{},"show":true})"));
  EXPECT_NE(empty.at("window_label"), "chart-00000000-blank");
  EXPECT_TRUE(visible(empty.at("window_label")));

  struct Case {
    const char* body;
    Json initial;
    bool shown;
  };
  // Without a chart_data key the whole body is the chart; with both spellings, chart_data wins
  // over chartData. The surface " ce" keeps its leading space and so falls back to the Hub, as
  // "gslides" does here. Leaving out show means the window is shown.
  const Case cases[] = {
      {R"({"title":"T","series":[1]})", Json{{"series", {1}}, {"title", "T"}}, true},
      {R"({"chart_data":{"a":1},"chartData":{"b":2}})", Json{{"a", 1}}, true},
      {R"({"chartData":{"b":2},"surface":" ce"})", Json{{"b", 2}}, true},
      {R"({"chart_data":{"a":1},"surface":"gslides","show":false})", Json{{"a", 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Answer a = post("/mcp/create_async", c.body);
    ASSERT_EQ(a.status, 200) << a.body;
    const std::string label = json_of(a).at("window_label");
    EXPECT_EQ(json_of(a).at("surface"), "hub");
    // The starting chart has to land in two places, the boot payload and the chart data kept per
    // window, and no file path goes with it.
    EXPECT_EQ(boot_payload(label).at("initialCd"), c.initial);
    EXPECT_EQ(boot_payload(label).at("initialFilePath"), Json(nullptr));
    EXPECT_EQ(chart_data(label), c.initial);
    EXPECT_EQ(visible(label), c.shown);
  }

  // The bridges have nothing connected yet.
  const std::pair<const char*, const char*> bridges[] = {{"CE", "Chrome extension is not connected"},
                                                          {"Pptx", "PowerPoint add-in is not connected"}};
  // Capitals do not matter in a surface name, so "CE" and "Pptx" reach their bridges. The failure
  // is a 502 in plain text, not JSON.
  for (const auto& [surface, text] : bridges) {
    const Answer a = post("/mcp/create_async", std::string(R"({"surface":")") + surface + R"("})");
    EXPECT_EQ(a.status, 502);
    EXPECT_EQ(a.body, text);
    EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
  }
}

class ChartHandlersSignedOut : public ChartHandlers {
 protected:
  // SetUp calls this virtually, so the override makes it clear the session variables and point
  // HOME at the temporary home before the Hub starts.
  bool signed_in() const override { return false; }
};

// The requests still carry the valid local API token, so the 401 is about the account session
// alone. It comes before the body is acted on: one body serves all four routes, and no window
// opens.
TEST_F(ChartHandlersSignedOut, SessionRoutesAreRefusedByteForByte) {
  const std::size_t windows_before = app().windows().size();
  for (const char* path : {"/mcp/create_async", "/mcp/create", "/mcp/open_async", "/mcp/op"}) {
    const Answer a = post(path, R"({"window_label":"chart-x","op":"set_title"})");
    EXPECT_EQ(a.status, 401) << path;
    EXPECT_EQ(a.body, R"({"error":"not_authenticated","message":"Sign in to Pelnor first: open Pelnor and complete )"
                      R"(sign-in, then retry."})");
    EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
  }
  EXPECT_EQ(app().windows().size(), windows_before);
}

// The reply is held back until the user saves or closes, so the request goes out with send_async.
// With post, the test would pump for an answer that its own later steps have to cause.
TEST_F(ChartHandlersOpening, CreateWaitsForTheSaveOrTheClose) {
  // Attached by pattern before the request, since the window's label is not known in advance.
  auto page = testing::FakePage::attach(app(), {"chart-*", {}});
  // Here "ce" still leads to a Hub window, whereas create_async sends that surface to the bridge.
  auto pending = send_async("POST", "/mcp/create", R"({"surface":"ce","chart_data":{"k":1}})");
  std::optional<platform::Window> window;
  while (!(window = window_with_prefix("chart-"))) app_->pump(5ms);
  // Seeing the window is not enough: the loop after this check waits for the pending entry too, as
  // a save arriving before it would find no request to answer.
  EXPECT_EQ(boot_payload(window->label()).at("initialCd"), (Json{{"k", 1}}));
  while (state()->pending_mcp_requests.lock_ignoring_poison()->empty()) app_->pump(5ms);
  const std::string picture = chart_png("saved.png", R"({"k":1})");
  std::ifstream in(picture, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The target differs from the file the bytes were read from, so the path in the reply can only
  // come from the filePath argument.
  const std::string target = (home_.home() / "out.png").string();
  const Json args{{"pngBase64", base::base64_encode(bytes)}, {"filePath", target}};
  ASSERT_TRUE(page->call("save_chart", args, window->label()).ok);
  const Answer saved = finish(pending);
  EXPECT_EQ(saved.status, 200);
  EXPECT_EQ(saved.body, R"({"json_path":null,"png_path":")" + target + R"("})");
  // A second save answers nobody.
  EXPECT_TRUE(page->call("save_chart", args, window->label()).ok);

  auto closing = send_async("POST", "/mcp/create", "{}");
  std::optional<platform::Window> second;
  // The first window stays open after its save, so the search has to skip its label.
  while (!second) {
    app_->pump(5ms);
    for (const auto& w : app().windows())
      if (w.label().starts_with("chart-") && w.label() != window->label()) second = w;
  }
  EXPECT_EQ(boot_payload(second->label()).at("initialCd"), Json::object());
  while (!state()->pending_mcp_requests.lock_ignoring_poison()->contains(second->label())) app_->pump(5ms);
  // Closing without a save is what ends the request, and it is answered as cancelled. The wait
  // above looks for this window's own label, so the entry exists before the window goes.
  ASSERT_TRUE(second->destroy().has_value());
  EXPECT_EQ(finish(closing).body, R"({"cancelled":true})");
}

TEST_F(ChartHandlersOpening, PicturesOpenOnlyWhenTheyCarryAChart) {
  const std::string chart = chart_png("chart.png", R"({"series":[1,2]})");
  const std::string plain = (home_.home() / "plain.png").string();
  // A valid PNG with no chart chunk passes the signature check and fails only at the search for
  // chart data; the text file below fails at the signature.
  std::ofstream(plain, std::ios::binary) << testing_hub::png_with("");
  const std::string missing = (home_.home() / "missing.png").string();
  const std::string text_file = (home_.home() / "notes.png").string();
  std::ofstream(text_file, std::ios::binary) << "not a picture";
  const std::size_t windows_before = app().windows().size();
  for (const char* path : {"/mcp/edit", "/mcp/edit_async", "/mcp/open_async"}) {
    SCOPED_TRACE(path);
    const Answer no_chart = post(path, Json{{"file_path", plain}}.dump());
    EXPECT_EQ(no_chart.status, 400);
    EXPECT_EQ(no_chart.body, "no chart data found in png");
    // A picture the request names that is not there, no file or no PNG is refused as the
    // request's, not answered as the Hub's failure.
    const struct {
      std::string file;
      std::string body;
    } refused_cases[] = {
        {missing, "failed to read png file: No such file or directory"},
        {home_.home().string(), "failed to read png file: Is a directory"},
        {"/dev/zero", "failed to read png file: not a regular file"},
        {"/dev/null", "failed to read png file: not a regular file"},
        {text_file, "invalid png signature"},
    };
    // Devices are turned away by file type before their content matters: /dev/zero never reaches
    // an end, and /dev/null would read as empty.
    for (const auto& c : refused_cases) {
      const Answer refused = post(path, Json{{"file_path", c.file}}.dump());
      EXPECT_EQ(refused.status, 400) << c.file;
      EXPECT_EQ(refused.body, c.body) << c.file;
    }
  }
  EXPECT_EQ(app().windows().size(), windows_before);

  const Json opened = json_of(post("/mcp/open_async", Json{{"file_path", chart}}.dump()));
  EXPECT_EQ(opened.at("status"), "saved");
  EXPECT_EQ(opened.at("file_path"), chart);
  // Both routes load the same picture, but edit_async answers with just the status and window
  // label, and calls the chart unsaved.
  const Json edited = json_of(post("/mcp/edit_async", Json{{"file_path", chart}}.dump()));
  EXPECT_EQ(edited.size(), 2u);
  EXPECT_EQ(edited.at("status"), "unsaved");
  // Whatever the first reply said, both windows remember the picture as their file, so /mcp/get
  // reports each as saved.
  for (const Json& reply : {opened, edited}) {
    const std::string label = reply.at("window_label");
    EXPECT_EQ(boot_payload(label).at("initialFilePath"), chart);
    EXPECT_EQ(chart_data(label), (Json{{"series", {1, 2}}}));
    const Json got = json_of(get("/mcp/get?window_label=" + label));
    EXPECT_EQ(got.at("png_path"), chart);
    EXPECT_EQ(got.at("status"), "saved");
  }

  // No path: the open dialog; cancelling it opens nothing.
  EXPECT_EQ(post("/mcp/open_async", "{}").body, R"({"cancelled":true})");
}

}  // namespace
}  // namespace pelnor::api::handlers

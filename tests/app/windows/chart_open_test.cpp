// The commands that open chart windows from a new chart, a chart document, a picked picture and
// a dropped picture (path or bytes).
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_paths.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/hub_fixture.h"
#include "windows/app_state.h"

namespace pelnor::windows {
namespace {

using base::json::Json;

class ChartOpening : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    chart_ = dir_.path() / "chart.png";
    plain_ = dir_.path() / "plain.png";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a command reads it.
    std::ofstream(chart_, std::ios::binary) << testing_hub::png_with(
        testing_hub::png_chunk("prIv", testing_hub::codec1_payload(R"({"canvas":{"width":800,"height":450}})")));
    std::ofstream(plain_, std::ios::binary) << testing_hub::png_with("");
  }
  // Filters by label, so windows of other kinds do not disturb the counts.
  std::vector<std::string> charts() const {
    std::vector<std::string> out;
    for (const std::string& label : app().window_labels())
      if (is_chart_editor_label(label)) out.push_back(label);
    return out;
  }
  // Copies the payload out while the lock is held and leaves it in place, so a test may look at it
  // again. at() throws if the window has no payload.
  Json payload(const std::string& label) const { return state()->boot_payloads.lock_ignoring_poison()->at(label); }
  // Queues the answer for an open-file dialog, so it has to be called before the command that
  // shows the dialog.
  void pick(const std::filesystem::path& file) const {
    script().queue_dialog_answer(platform::DialogAnswer::files(platform::DialogKind::OpenFile, {file.string()}));
  }

  testing::TempDir dir_;
  std::filesystem::path chart_;
  std::filesystem::path plain_;
};

TEST_F(ChartOpening, NewChartsOpenInFrontWithTheirPayload) {
  start();
  auto reply = invoke("create_new_chart_window", Json::object());
  ASSERT_TRUE(reply.ok) << reply.json;
  const std::string label = reply.value().get<std::string>();
  EXPECT_TRUE(label.starts_with("chart-"));
  EXPECT_EQ(app().window(label)->state()->title, "Untitled \u2013 " + app::product_display_name());
  EXPECT_TRUE(app().window(label)->state()->focused);
  const Json fresh = payload(label);
  EXPECT_EQ(fresh["initialCd"], Json(nullptr));
  EXPECT_EQ(fresh["useChartDefaults"], true);
  // The hub's clock stands at 1,700,000,000 seconds after the Unix epoch. The milliseconds are
  // zero, so no fraction is printed.
  EXPECT_EQ(fresh["documentCreatedAt"], "2023-11-14T22:13:20+00:00");

  struct Case {
    Json args;
    bool defaults;
  };
  // chartData may be an object, a bare number or null, and is passed on unchanged.
  // useChartDefaults counts as false both when it is missing and when it is null.
  const Case cases[] = {
      {Json{{"chartData", Json{{"k", 1.50}}}}, false},
      {Json{{"chartData", 7}, {"useChartDefaults", nullptr}}, false},
      {Json{{"chartData", nullptr}, {"useChartDefaults", true}}, true},
  };
  for (const Case& c : cases) {
    auto opened = invoke("create_chart_window", c.args);
    ASSERT_TRUE(opened.ok) << opened.json;
    const Json p = payload(opened.value().get<std::string>());
    EXPECT_EQ(p["initialCd"], c.args["chartData"]) << c.args.dump();
    EXPECT_EQ(p["useChartDefaults"], c.defaults) << c.args.dump();
    EXPECT_TRUE(p["initialFilePath"].is_null());
  }
  // A null chartData was accepted above, but leaving the key out is refused. For a failed command,
  // value() holds the error text.
  EXPECT_EQ(invoke("create_chart_window", Json::object()).value(),
            "invalid args `chartData` for command `create_chart_window`: command create_chart_window missing "
            "required key chartData");
}

TEST_F(ChartOpening, APickedPictureOpensOnlyWhenItCarriesAChart) {
  start();
  EXPECT_EQ(invoke("open_chart_in_new_window", Json::object()).json, "null");  // cancelled
  // A picture without a chart gets the same null reply as a cancelled dialog: no error, and no
  // window.
  pick(plain_);
  EXPECT_EQ(invoke("open_chart_in_new_window", Json::object()).json, "null");
  EXPECT_TRUE(charts().empty());

  pick(chart_);
  auto reply = invoke("open_chart_in_new_window", Json::object());
  ASSERT_TRUE(reply.ok) << reply.json;
  const std::string label = reply.value().get<std::string>();
  const Json p = payload(label);
  EXPECT_EQ(p["initialCd"], Json::parse(R"({"canvas":{"width":800,"height":450}})"));
  EXPECT_EQ(p["initialFilePath"], chart_.string());
  // A payload made from a picture leaves this key out, where create_chart_window sets it to true
  // or false.
  EXPECT_FALSE(p.contains("useChartDefaults"));
  EXPECT_EQ(app().window(label)->state()->size, (platform::LogicalSize{1080, 478}));
  // back() is the dialog just answered with chart.png. The assertion after it guards the
  // dereferences that follow.
  const auto dialog = script().dialog_log().back().file;
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(dialog->filters.size(), 1u);
  EXPECT_EQ(dialog->filters[0].name, "Halvestrom PNG");
  EXPECT_EQ(dialog->filters[0].extensions, std::vector<std::string>{"png"});
  EXPECT_TRUE(dialog->title.empty());
  EXPECT_FALSE(dialog->directory.has_value());

  // This file does not exist. A picked file that cannot be read is an error, unlike a readable
  // picture without a chart.
  pick(dir_.path() / "gone.png");
  EXPECT_EQ(invoke("open_chart_in_new_window", Json::object()).value(),
            "failed to read png file: No such file or directory");
}

TEST_F(ChartOpening, DroppedPicturesOpenAWindowEachTime) {
  start();
  // The same path twice must give two windows: a chart that is already open is not reused for the
  // second drop.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(invoke("open_chart_dropped_path", Json{{"path", chart_.string()}}).json, "true");
  ASSERT_EQ(charts().size(), 2u);
  for (const std::string& label : charts()) EXPECT_EQ(payload(label)["initialFilePath"], chart_.string());
  // Without a chart in the picture the reply is false, not an error, and the count stays at two.
  EXPECT_EQ(invoke("open_chart_dropped_path", Json{{"path", plain_.string()}}).json, "false");
  EXPECT_EQ(charts().size(), 2u);
  EXPECT_EQ(invoke("open_chart_dropped_path", Json::object()).value(),
            "invalid args `path` for command `open_chart_dropped_path`: command open_chart_dropped_path missing "
            "required key path");
}

TEST_F(ChartOpening, PicturesGivenAsBytes) {
  start();
  std::ifstream in(chart_, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json bytes = Json::array();
  // char may be signed. The first byte of a PNG is 137, which would then turn into -119 and be
  // refused as a u8; the cast keeps values within 0 to 255.
  for (char c : png) bytes.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(invoke("open_chart_from_bytes", Json{{"bytes", bytes}}).json, "true");
  ASSERT_EQ(charts().size(), 1u);
  // Bytes have no file behind them, so the payload's path is null, where a dropped path is
  // recorded.
  EXPECT_TRUE(payload(charts()[0])["initialFilePath"].is_null());

  const std::string prefix = "invalid args `bytes` for command `open_chart_from_bytes`: ";
  // The first value is a valid byte list and fails at the picture check, so its message has no
  // argument prefix. The others fail while the argument is read: 256 and -1 are out of range, 1.5
  // and "137" are of the wrong type, and the last is text where a list is expected.
  const std::pair<Json, std::string> cases[] = {
      {Json::array({137, 80, 78, 71}), "invalid png signature"},
      {Json::array({137, 256}), prefix + "invalid value: integer `256`, expected u8"},
      {Json::array({137, -1}), prefix + "invalid value: integer `-1`, expected u8"},
      {Json::array({137, 1.5}), prefix + "invalid type: floating point `1.5`, expected u8"},
      {Json::array({"137"}), prefix + "invalid type: string \"137\", expected u8"},
      {Json("iVBORw0K"), prefix + "invalid type: string \"iVBORw0K\", expected a sequence"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(invoke("open_chart_from_bytes", Json{{"bytes", value}}).value(), text);
  Json plain = Json::array();
  for (char c : testing_hub::png_with("")) plain.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(invoke("open_chart_from_bytes", Json{{"bytes", plain}}).json, "false");
  // Neither the six refused values nor the plain picture opened a window; the one from the first
  // call is still the sole chart window.
  EXPECT_EQ(charts().size(), 1u);
}

}  // namespace
}  // namespace pelnor::windows

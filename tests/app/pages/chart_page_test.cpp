// The built-in chart page in a Hub on the headless shell: it boots with the window, answers the
// Hub's operations and exports through the page commands, and refuses what it cannot draw.
#include "pages/chart_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>

#include "api/chart_ops.h"
#include "api/handlers/window_requests.h"
#include "app/app_paths.h"
#include "base/fs.h"
#include "documents/chart_png.h"
#include "mcp/tools/chart_op_report.h"
#include "pages/chart_document.h"
#include "tests/app/chart_page_hub_fixture.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"
#include "windows/window_state_lookup.h"

namespace pelnor::pages {
namespace {

using namespace std::chrono_literals;
using base::json::Json;

class BuiltInChartPage : public testing_hub::ChartPageHubFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start({"pelnor", "--silent-boot"}));
    // A first drawing loads the fonts, which takes longer than a short grace; the page is
    // ready at once, so no wait of these tests needs the clock to move.
    clock_.set_auto_advance(true, std::chrono::milliseconds(5000));
    chart_page_ = ChartPage::attach(app());
  }
  void TearDown() override {
    chart_page_.reset();
    ChartPageHubFixture::TearDown();
  }
  std::string open(Json chart = nullptr) {
    auto label = windows::chart_window_open(app(), windows::chart_boot_payload_for_picture(std::move(chart), {}), true,
                                            false);
    EXPECT_TRUE(label.has_value()) << label.error();
    return label.value_or("");
  }
  windows::WindowOpResult op(const std::string& label, std::string name, Json args) {
    auto result = run(api::chart_window_op_send(app(), label, std::move(name), std::move(args)));
    EXPECT_TRUE(result.has_value()) << result.error().message;
    return result.value_or(windows::WindowOpResult{});
  }
  // The page answers from the runtime's pool: the loop turns until it has.
  void turn_until(const std::function<bool()>& done) { ASSERT_TRUE(app_->pump_until(done, 120s)); }
  std::string title_of(const std::string& label) const {
    auto window = app().window(label);
    if (!window) return {};
    auto shown = window->state();
    return shown ? shown->title : std::string();
  }
  std::shared_ptr<ChartPage> chart_page_;
};

const Json kSpec = Json::parse(R"({"type":"line","title":"Visits","categories":["Mon","Tue","Wed"],
  "series":[{"name":"Web","values":[3,5,4]},{"name":"App","values":[1,2,6]}]})");

TEST_F(BuiltInChartPage, ANewWindowIsReadyAtOnceAndTakesItsChart) {
  const std::string label = open();
  EXPECT_TRUE(run(api::chart_window_wait_ready(app(), label, 1)).has_value()) << "ready without waiting";
  const auto created = op(label, "create", kSpec);
  ASSERT_TRUE(created.ok) << created.error.value_or("");
  EXPECT_EQ(created.details->at("ready"), true);
  {
    // A chart of the default canvas tells the Hub its 800 x 600 (a preview of 4:3, not 16:9).
    auto stored = state()->mcp_chart_data.lock();
    ASSERT_TRUE(stored);
    EXPECT_EQ((**stored)[label]["canvas"], Json::parse(R"({"width":800,"height":600})"));
  }
  const auto data = op(label, "get_chart_data", Json::object());
  ASSERT_TRUE(data.ok);
  EXPECT_EQ(data.details->at("chart_data")["seriesData"],
            Json::parse(R"([["","Mon","Tue","Wed"],["Web",3,5,4],["App",1,2,6]])"));
  // A new canvas asks for a window that fits it.
  ASSERT_TRUE(op(label, "edit", Json{{"dimensions", {{"width", 1000}, {"height", 500}}}}).ok);
  const auto size = app().window(label)->inner_size();
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 1280);
  EXPECT_EQ(size->height, 528);
  // The Hub keeps the chart the page reported, with its canvas, so a preview keeps its aspect.
  auto stored = state()->mcp_chart_data.lock();
  ASSERT_TRUE(stored);
  EXPECT_EQ((**stored)[label]["title"], "Visits");
  EXPECT_EQ((**stored)[label]["canvas"], Json::parse(R"({"width":1000,"height":500})"));
}

TEST_F(BuiltInChartPage, AnExportedPictureCarriesTheChartAndReopensIt) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  ASSERT_TRUE(op(label, "set_chart_furniture", Json{{"dataLabels", true}}).ok);
  const std::string path = (home_.home() / "visits.png").string();
  auto exported = run(api::chart_window_png_export(app(), label, path, 2.0, std::nullopt, std::nullopt));
  ASSERT_TRUE(exported.has_value()) << exported.error().message;
  EXPECT_EQ(exported->png_path, path);
  EXPECT_EQ(exported->width, 2 * kDefaultCanvasWidth);
  EXPECT_EQ(exported->canvas_width, kDefaultCanvasWidth);
  auto carried = documents::chart_png_read_file(path);
  ASSERT_TRUE(carried.has_value() && carried->has_value()) << (carried ? "no chart" : carried.error());
  EXPECT_EQ((**carried)["furniture"]["dataLabels"], true);

  // The document of the picture opens a window holding the same chart.
  const std::string reopened = open(**carried);
  const auto data = op(reopened, "get_chart_data", Json::object());
  ASSERT_TRUE(data.ok);
  EXPECT_EQ(data.details->at("chart_data"), **carried);
}

// A bridge's picture reopened and edited, as a deck chart is by its reference: its closing total
// stays the last column, and get_chart_state and check_chart say the columns as drawn.
TEST_F(BuiltInChartPage, AReopenedBridgeEditedColumnByColumnClosesOnItsLastColumn) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create",
                 Json::parse(R"({"recipe":"revenue-bridge","categories":["FY24","Price","Volume","FY25"],
                   "series":[{"name":"Revenue","values":[100,12,-5,107]}]})"))
                  .ok);
  const std::string path = (home_.home() / "bridge.png").string();
  ASSERT_TRUE(run(api::chart_window_png_export(app(), label, path, 1.0, std::nullopt, std::nullopt)).has_value());
  auto carried = documents::chart_png_read_file(path);
  ASSERT_TRUE(carried.has_value() && carried->has_value());
  const std::string reopened = open(**carried);
  const struct {
    const char* data;
    std::vector<std::string> drawn;
  } edits[] = {
      {R"({"categories":["FY24","Price","Volume","Mix","FX","FY25"],"series":[{"name":"Revenue","values":[100,12,-5,8,-3,112]}]})",
       {"increase", "increase", "decrease", "increase", "decrease", "total"}},
      {R"({"categories":["FY24","Price","Volume","FY25"],"series":[{"name":"Revenue","values":[100,12,-5,107]}]})",
       {"increase", "increase", "decrease", "total"}},
  };
  for (const auto& e : edits) {
    const auto edited = op(reopened, "edit", Json::parse(e.data));
    ASSERT_TRUE(edited.ok) << edited.error.value_or("");
    const auto state = op(reopened, "get_chart_state", Json::object());
    ASSERT_TRUE(state.ok);
    std::vector<std::string> drawn;
    for (const Json& column : state.details->at("structure")["waterfall"]["columns"]) drawn.push_back(column["drawnAs"]);
    EXPECT_EQ(drawn, e.drawn) << e.data;
    EXPECT_FALSE(state.details->contains("summarised")) << "a short bridge is listed whole";
    const Json& last = state.details->at("structure")["waterfall"]["columns"].back();
    EXPECT_EQ(last["from"], 0.0) << e.data;
    EXPECT_EQ(last["to"], e.drawn.size() == 6 ? 112.0 : 107.0) << e.data;
    const auto check = op(reopened, "check_chart", Json::object());
    ASSERT_TRUE(check.ok);
    EXPECT_EQ(check.details->at("counts")["misread"], 0) << check.details->dump();
  }
}

// A bridge of any length is said under 1 MB: its totals and its closing column always, its steps
// in order as far as they fit, and how many were left out; a scatter's points alike.
TEST_F(BuiltInChartPage, TheStateOfALongBridgeOrScatterStaysUnderAMegabyteAndSaysWhatItLeftOut) {
  // Drawing 10,000 columns takes seconds on a loaded machine: the clock stays still meanwhile, so
  // that no answer's limit runs out on it while the page works.
  clock_.set_auto_advance(false);
  const std::string label = open();
  constexpr std::size_t kColumns = 10'000;
  Json categories = Json::array(), values = Json::array();
  double running = 0;
  for (std::size_t c = 0; c < kColumns; ++c) {
    categories.push_back("Period " + std::to_string(c));
    const bool total = c == kColumns / 2 || c + 1 == kColumns;
    const double step = c == 0 ? 1000.0 : static_cast<double>(c % 7) - 3.25;
    values.push_back(total ? running : step);
    if (!total) running += step;
  }
  ASSERT_TRUE(op(label, "create",
                 Json{{"type", "waterfall"}, {"categories", categories}, {"series", {{{"name", "Cash"}, {"values", values}}}}})
                  .ok);
  ASSERT_TRUE(op(label, "setup_chart_type",
                 Json{{"waterfall",
                       {{"totals", {{{"columnIndex", kColumns / 2}, {"isTotal", true}}, {{"columnIndex", kColumns - 1}, {"isTotal", true}}}}}}})
                  .ok);
  const auto state = op(label, "get_chart_state", Json::object());
  ASSERT_TRUE(state.ok && state.details);
  // The answer as the tool sends it: the state's text in a string of the message.
  const auto reply = mcp::tools::chart_op_report("get_chart_state", label, Json::object(), Json{{"details", *state.details}});
  const std::size_t bytes = base::json::write(Json(reply.outcome.text)).size();
  std::cout << "[state] " << kColumns << " columns: " << bytes << " bytes sent, " << reply.outcome.text.size()
            << " bytes of text\n";
  EXPECT_LT(bytes, 1'000'000u);
  const Json& waterfall = state.details->at("structure")["waterfall"];
  const Json& columns = waterfall["columns"];
  ASSERT_FALSE(columns.empty());
  std::vector<std::size_t> totals;
  std::size_t next = 0;  // the next step in order
  for (const Json& c : columns) {
    const auto at = c["columnIndex"].get<std::size_t>();
    if (c["drawnAs"] == "total") {
      totals.push_back(at);
      continue;
    }
    if (next == kColumns / 2) ++next;
    EXPECT_EQ(at, next++) << "the steps listed are the first, in order";
  }
  EXPECT_EQ(totals, (std::vector<std::size_t>{kColumns / 2, kColumns - 1}));
  EXPECT_EQ(columns.back()["to"], running);
  if (columns.size() < kColumns) {
    EXPECT_EQ(waterfall["leftOut"], (Json{{"columns", kColumns - columns.size()}, {"fromColumnIndex", next}}));
    EXPECT_NE(state.details->value("summarised", "").find(std::to_string(kColumns - columns.size()) + " steps"),
              std::string::npos)
        << state.details->value("summarised", "");
  }
  // A scatter's points are bounded alike, the first in order.
  const std::string scatter = open();
  Json labels = Json::array(), x = Json::array(), y = Json::array();
  for (std::size_t i = 0; i < kColumns; ++i) {
    labels.push_back("Store " + std::to_string(i) + " of the northern region");
    x.push_back(static_cast<double>(i) * 1.5);
    y.push_back(static_cast<double>(i % 97) / 7);
  }
  ASSERT_TRUE(op(scatter, "create",
                 Json{{"type", "scatter"}, {"categories", labels},
                      {"series", {{{"name", "Size"}, {"values", x}}, {{"name", "Margin"}, {"values", y}}}}})
                  .ok);
  const auto points = op(scatter, "get_chart_state", Json::object());
  ASSERT_TRUE(points.ok && points.details);
  const auto answered = mcp::tools::chart_op_report("get_chart_state", scatter, Json::object(), Json{{"details", *points.details}});
  const std::size_t sent = base::json::write(Json(answered.outcome.text)).size();
  std::cout << "[state] " << kColumns << " scatter points: " << sent << " bytes sent\n";
  EXPECT_LT(sent, 1'000'000u);
  const Json& listed = points.details->at("structure")["scatter"]["points"];
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back()["label"], labels[listed.size() - 1]);
  if (listed.size() < kColumns) {
    EXPECT_EQ(points.details->at("structure")["scatter"]["leftOut"],
              (Json{{"points", kColumns - listed.size()}, {"fromIndex", listed.size()}}));
  }
}

TEST_F(BuiltInChartPage, RefusalsNameTheOperationAndAnUnreadableChartIsNotGuessedAt) {
  const std::string label = open(Json{{"chartType", "line"}});
  const auto edit = op(label, "edit", Json{{"title", "T"}});
  ASSERT_FALSE(edit.ok);
  EXPECT_EQ(edit.error, "edit: the chart data of this window cannot be read: chart data has no seriesData table (a "
                        "header row, then one row per series)");
  // A whole new chart replaces it.
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const auto breaks = op(label, "manage_axis_breaks", Json{{"action", "add"}, {"domainStart", 1}, {"domainEnd", 2}});
  ASSERT_FALSE(breaks.ok);
  EXPECT_NE(breaks.error.value_or("").find("manage_axis_breaks: the chart renderer draws every value axis as one "
                                           "unbroken scale"),
            std::string::npos)
      << breaks.error.value_or("");
  EXPECT_EQ(op(label, "get_chart_data", Json::object()).details->at("chart_data")["title"], "Visits");
}

TEST_F(BuiltInChartPage, AppliedChartDataIsDrawnAndTheWindowIsReadyAgain) {
  const std::string label = open();
  auto replaced = Json::parse(R"({"chartType":"pie","seriesData":[["","Share"],["A",2],["B",3]]})");
  auto state_ = state();
  {
    auto ready = state_->mcp_ready.lock();
    (**ready)[label] = false;
  }
  ASSERT_TRUE(app().emit_to(label, "halvestrom:mcp-apply-chart",
                            Json{{"chartData", replaced}, {"chartPatch", nullptr}, {"requestId", "r1"}}));
  turn_until([&] { return api::chart_ready_flag(*state_, label).value_or(false); });
  EXPECT_EQ(chart_page_->document_of(label), replaced);

  // A chart the page refuses leaves the window as it was, and the Hub is told what it holds.
  {
    auto ready = state_->mcp_ready.lock();
    (**ready)[label] = false;
    auto data = state_->mcp_chart_data.lock();
    (**data)[label] = Json{{"chartType", "radar"}};
  }
  ASSERT_TRUE(
      app().emit_to(label, "halvestrom:mcp-apply-chart",
                    Json{{"chartData", Json{{"chartType", "radar"}}}, {"chartPatch", nullptr}, {"requestId", "r2"}}));
  turn_until([&] { return api::chart_ready_flag(*state_, label).value_or(false); });
  EXPECT_EQ(chart_page_->document_of(label), replaced);
  // The Hub is told the canvas the chart is drawn at, also the default one.
  Json told = replaced;
  told["canvas"] = Json{{"width", 800}, {"height", 600}};
  auto data = state_->mcp_chart_data.lock();
  EXPECT_EQ((**data)[label], told);
}

TEST_F(BuiltInChartPage, ThePageSaysWhetherItTookAppliedChartData) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const auto apply = [&](const Json& data, const Json& patch) {
    const std::string id = windows::new_uuid();
    auto answer = run(api::chart_window_apply_answer(
        app(), label, id,
        [&] {
          (void)app().emit_to(label, "halvestrom:mcp-apply-chart",
                              Json{{"chartData", data}, {"chartPatch", patch}, {"requestId", id}});
        },
        std::chrono::milliseconds(60000)));
    EXPECT_TRUE(answer.has_value()) << "the page always answers";
    return answer.value_or(windows::WindowOpResult{});
  };
  const auto refused = apply(Json{{"chartType", "radar"}}, nullptr);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "chart data refused: chart data has an unknown chartType \"radar\"");
  EXPECT_EQ(chart_page_->document_of(label)->at("title"), "Visits");
  const auto taken = apply(nullptr, Json{{"title", "Visits per day"}});
  EXPECT_TRUE(taken.ok) << taken.error.value_or("");
  EXPECT_EQ(chart_page_->document_of(label)->at("title"), "Visits per day");
}

TEST_F(BuiltInChartPage, ASavedChartIsCleanAndSavesAgainBeforeItCloses) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const auto dirty = [&] {
    auto guard = state()->window_states.lock();
    auto recorded = guard ? windows::window_state_lookup(std::move(*guard), label) : std::nullopt;
    return recorded ? std::optional(recorded->dirty) : std::nullopt;
  };
  EXPECT_EQ(dirty(), true) << "a changed chart is unsaved";
  const std::string path = (home_.home() / "saved.png").string();
  auto saved = run(api::handlers::chart_window_save_png(app(), label, path));
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(*saved, path);
  EXPECT_EQ(dirty(), false);
  ASSERT_TRUE(op(label, "edit", Json{{"title", "Visits per day"}}).ok);

  // Asked to save before closing, the page writes its file again and the window goes.
  ASSERT_TRUE(app().emit_to(label, "halvestrom:request-save-before-close", nullptr));
  turn_until([&] { return !api::chart_window_is_open(app(), label); });
  auto carried = documents::chart_png_read_file(path);
  ASSERT_TRUE(carried.has_value() && carried->has_value());
  EXPECT_EQ((**carried)["title"], "Visits per day");
}

TEST_F(BuiltInChartPage, TheWindowIsNamedAfterItsChartAndListedOnTopWhenNew) {
  const std::string first = open();
  ASSERT_TRUE(op(first, "create", kSpec).ok);
  EXPECT_EQ(title_of(first), "\u2022 Visits \u2013 " + app::product_display_name());
  const std::string second = open();
  ASSERT_TRUE(op(second, "create", Json::parse(R"({"type":"pie","categories":["A","B"],
    "series":[{"name":"Share","values":[1,2]}]})"))
                  .ok);
  EXPECT_EQ(title_of(second), "\u2022 Untitled \u2013 " + app::product_display_name()) << "a chart without a title";
  // The window opened last is first, as a desktop lists them; focus raises one again.
  const auto order = [&] {
    std::vector<std::string> labels;
    for (const auto& w : app().windows_front_to_back())
      if (w.label().starts_with("chart-")) labels.push_back(w.label());
    return labels;
  };
  EXPECT_EQ(order(), (std::vector<std::string>{second, first}));
  ASSERT_TRUE(app().window(first)->set_focus());
  EXPECT_EQ(order(), (std::vector<std::string>{first, second}));
}

TEST_F(BuiltInChartPage, ChecksAndLayoutsMeasureTheDrawing) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const auto check = op(label, "check_chart", Json::object());
  ASSERT_TRUE(check.ok) << check.error.value_or("");
  EXPECT_EQ(check.details->at("ok"), true) << check.details->dump();
  EXPECT_EQ(check.details->at("measured").size(), 6u);
  EXPECT_EQ(check.details->at("not_measured"), Json::array());
  const auto layout = op(label, "get_chart_layout", Json{{"include_segments", true}, {"grid_cols", 4}});
  ASSERT_TRUE(layout.ok);
  const Json& l = *layout.details;
  EXPECT_GT(l["plotArea"]["width"].get<double>(), 100);
  EXPECT_EQ(l["axisMapping"][1]["bands"].size(), 3u);
  EXPECT_EQ(l["axisMapping"][0]["role"], "primaryRange");
  EXPECT_TRUE(l["margins"].contains("left"));
  // The tool's arguments reach the page.
  EXPECT_EQ(l["freeSpace"]["grid"]["cols"], 4);
  EXPECT_EQ(l["counts"]["segments"], 6);
  const auto labels = op(label, "explain_label_placement", Json::object());
  ASSERT_TRUE(labels.ok) << labels.error.value_or("");
  EXPECT_GE(labels.details->at("labels").size(), 3u) << "the category names at least";
}

// Label parts are drawn without a word where the chart type draws them; where it does not, the
// reply of the change says which, and so does check_chart.
TEST_F(BuiltInChartPage, TheReplySaysWhichLabelPartsTheTypeCannotDraw) {
  const std::string label = open();
  Json stacked = kSpec;
  stacked["type"] = "stackedBar100";
  ASSERT_TRUE(op(label, "create", stacked).ok);
  const auto parts = op(label, "set_chart_furniture",
                        Json{{"dataLabels", true}, {"dataLabelParts", {"percentage", "absolute"}}});
  ASSERT_TRUE(parts.ok && parts.details) << parts.error.value_or("");
  EXPECT_FALSE(parts.details->contains("warnings")) << parts.details->dump();
  const auto waterfall = op(label, "edit", Json{{"type", "waterfall"}});
  ASSERT_TRUE(waterfall.ok && waterfall.details) << waterfall.error.value_or("");
  const std::string said = "percentage labels are not drawn on a waterfall chart: only pie, donut, stackedBar100 and "
                           "mekko charts show each value's share of a whole";
  const Json warnings = waterfall.details->value("warnings", Json::array());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), Json(said)), warnings.end()) << warnings.dump();
  const auto check = op(label, "check_chart", Json::object());
  ASSERT_TRUE(check.ok && check.details) << check.error.value_or("");
  EXPECT_EQ(check.details->value("labels", ""), said);
  EXPECT_EQ((*check.details)["ok"], false);
}

// A label fit the drawing could not keep is named, with what was drawn instead, in the reply of
// the change that asked for it and in the check: two rows too crowded to alternate are turned,
// and bar names beside the plot are not turned.
// A pie given a negative value says in the creating reply and in check_chart how it drew it.
TEST_F(BuiltInChartPage, APieWithANegativeValueSaysHowItIsDrawn) {
  const std::string label = open();
  const auto created = op(label, "create",
                          Json{{"type", "pie"}, {"categories", {"a", "b", "c"}}, {"series", {{{"name", "s"}, {"values", {10, -5, 20}}}}}});
  ASSERT_TRUE(created.ok && created.details) << created.error.value_or("");
  const std::string rule = "a pie chart draws a negative value as a slice of its size, labelled with the value: \"b\" (-5)";
  EXPECT_EQ(created.details->value("warnings", Json::array()), Json::array({rule})) << created.details->dump();
  const auto check = op(label, "check_chart", Json::object());
  ASSERT_TRUE(check.ok && check.details) << check.error.value_or("");
  EXPECT_EQ(check.details->value("drawnAs", ""), rule);
  EXPECT_EQ((*check.details)["counts"]["degenerate"], 0);
}

TEST_F(BuiltInChartPage, ALabelFitThatFallsBackIsNamedInTheReplyAndTheCheck) {
  Json dates = Json::array(), visits = Json::array();
  for (int i = 0; i < 60; ++i) {
    dates.push_back("2025-" + std::string(i < 10 ? "00" : "0") + std::to_string(i));
    visits.push_back(100 + (i * 37) % 61);
  }
  const Json states = {"California", "Texas", "Florida", "New York", "North Carolina", "Massachusetts", "Pennsylvania"};
  const auto fit = [](const char* strategy) {
    return Json{{"axes", {{{"target", "domain"}, {"overflowStrategy", strategy}}}}};
  };
  struct Case {
    const char* name;
    Json spec;
    std::vector<std::pair<std::string, Json>> ops;  // the last one's reply is read
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"alternating, turned",
       Json{{"type", "line"}, {"categories", dates}, {"series", {{{"name", "Visits"}, {"values", visits}}}}},
       {{"configure_axes", fit("alternating")}},
       {"\"alternating\"", "turned by"}},
      {"rotation on horizontal bars",
       Json{{"type", "clusteredBar"}, {"categories", states}, {"series", {{{"name", "Sales"}, {"values", {7, 6, 5, 4, 3, 2, 1}}}}}},
       {{"configure_axes", fit("rotation")}, {"set_layout", Json{{"orientation", "horizontal"}}}},
       {"\"rotation\"", "drawn level"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string label = open();
    ASSERT_TRUE(op(label, "create", c.spec).ok);
    windows::WindowOpResult reply;
    for (const auto& [name, args] : c.ops) {
      reply = op(label, name, args);
      ASSERT_TRUE(reply.ok) << name << ": " << reply.error.value_or("");
    }
    ASSERT_TRUE(reply.details);
    const Json warnings = reply.details->value("warnings", Json::array());
    const auto check = op(label, "check_chart", Json::object());
    ASSERT_TRUE(check.ok && check.details) << check.error.value_or("");
    const std::string said = check.details->value("categoryLabels", "");
    ASSERT_EQ(warnings.size(), 1u) << reply.details->dump(2);
    const std::string warned = warnings[0].get<std::string>();
    for (const std::string& s : c.says) {
      EXPECT_NE(warned.find(s), std::string::npos) << warned;
      EXPECT_NE(said.find(s), std::string::npos) << check.details->dump(2);
    }
  }
}

TEST_F(BuiltInChartPage, SvgExportsWriteTheDrawingAndLargeExportsAreNotKept) {
  const std::string label = open();
  ASSERT_TRUE(op(label, "create", kSpec).ok);
  const std::string path = (home_.home() / "visits.svg").string();
  auto exported = run(api::handlers::chart_window_svg_export(app(), label, path));
  ASSERT_TRUE(exported.has_value()) << exported.error().message;
  const std::string svg = base::read_file(*exported, 64 << 20).value_or("");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("<path"), std::string::npos) << "text and marks are paths";
  // A picture at twice the canvas is sent and dropped: the page keeps one canvas-sized drawing.
  auto png = run(
      api::chart_window_png_export(app(), label, (home_.home() / "big.png").string(), 2.0, std::nullopt, std::nullopt));
  ASSERT_TRUE(png.has_value()) << png.error().message;
  EXPECT_LE(chart_page_->cached_bytes(), std::size_t{kDefaultCanvasWidth} * kDefaultCanvasHeight * 4);
  // A drawing past the largest drawn is refused naming the limit, as a refusal, and nothing is drawn.
  ASSERT_TRUE(op(label, "edit", Json{{"dimensions", {{"width", 4000}, {"height", 3000}}}}).ok);
  auto refused = run(api::chart_window_png_export(app(), label, (home_.home() / "huge.png").string(), 8.0, std::nullopt,
                                                  std::nullopt));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().refused);
  EXPECT_EQ(refused.error().message,
            "the drawing of 32000 x 24000 pixels is past the largest the Hub draws (16000 pixels a side and 100 million "
            "in all); ask for a smaller scale_factor or smaller dimensions");
  EXPECT_FALSE(std::filesystem::exists(home_.home() / "huge.png"));
}

}  // namespace
}  // namespace pelnor::pages

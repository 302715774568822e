// The chart roads of an AI assistant through the real executable, with the official MCP SDK
// client driving `pelnor --mcp` against a Hub in evaluation mode whose chart windows have the
// built-in chart page: every chart type created and ready at once, pictures that carry their
// chart and reopen it, edits that change the next picture, a refusal at once, a chart inserted
// into a copy of a public deck, and create_and_export_chart_png. Skipped, saying why, without
// node or the SDK.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/image.h"
#include "documents/builtin_docs.h"
#include "documents/chart_png.h"
#include "hub_process.h"
#include "pages/chart_drawing.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"
#include "templates/blank_presentation.h"
#include "testing/fake_account_service.h"
#include "testing/temp_home.h"
#include "tests/app/office/office_suite.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::read_bytes;

struct ToolAnswer {
  std::string tool;
  double ms = 0;
  bool is_error = true;
  std::string text;
};

class ChartPageE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    auto node = e2e::node_with_mcp_sdk();
    if (!node) GTEST_SKIP() << node.error();
    node_ = *node;
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    env_ = e2e::signed_in_env(home_.path(), fake_.base_url());
    env_["HALVESTROM_CHART_PAGE"] = std::nullopt;  // the built-in page answers the chart windows
    const auto api = e2e::start_hub(hub_, env_, home_.path(), logs_.path() / "hub.txt");
    ASSERT_TRUE(api) << (hub_ ? hub_->stderr_text() : "");
    // The Hub takes up its session while it starts.
    const auto state = api->call_when_ready("GET", "/mcp/windows");
    ASSERT_EQ(state.status, 200) << state.body;
    work_ = fs::canonical(work_dir_.path());
  }

  // Runs the steps through the SDK client, one answer per step.
  std::vector<ToolAnswer> run(const Json& steps) {
    const fs::path file = logs_.path() / ("steps-" + std::to_string(runs_) + ".json");
    const fs::path out = logs_.path() / ("answers-" + std::to_string(runs_++) + ".jsonl");
    std::ofstream(file) << steps.dump();
    e2e::Child client(node_, {(testing::source_dir() / "tests/mcp_client/tool_calls.mjs").string(), PELNOR_BINARY,
                              file.string()},
                      env_, {.stderr_file = logs_.path() / "client.txt", .stdout_file = out});
    const auto code = client.wait(300s);
    EXPECT_EQ(code, 0) << client.stderr_text();
    std::vector<ToolAnswer> answers;
    std::istringstream lines(read_bytes(out));
    for (std::string line; std::getline(lines, line);) {
      const Json a = Json::parse(line);
      answers.push_back({a["tool"], a["ms"].get<double>(), a["isError"].get<bool>(), a["text"]});
    }
    EXPECT_EQ(answers.size(), steps.size()) << client.stderr_text();
    answers.resize(steps.size());
    return answers;
  }

  static Json step(std::string tool, Json args) { return Json{{"tool", std::move(tool)}, {"args", std::move(args)}}; }

  testing::TempDir home_, logs_, work_dir_;
  testing::FakeAccountService fake_;
  std::optional<e2e::HubRun> hub_;
  e2e::Env env_;
  std::string node_;
  fs::path work_;
  int runs_ = 0;
};

const Json kRegions = Json::parse(R"({"categories":["North","South","East","West"],
  "series":[{"name":"2024","values":[12,9,7,11]},{"name":"2025","values":[14,8,9,13]},
            {"name":"2026","values":[6,4,5,7]}]})");

Json chart_of(std::string type) {
  Json args = kRegions;
  args["type"] = std::move(type);
  args["title"] = "Regions";
  return args;
}

std::optional<Json> picture_chart(const fs::path& path) {
  auto chart = documents::chart_png_read_file(path);
  if (!chart || !chart->has_value()) return std::nullopt;
  return **chart;
}

// Pixels of a PNG file close to a colour.
std::size_t pixels_near(const fs::path& path, int r, int g, int b) {
  const std::string bytes = read_bytes(path);
  auto image = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!image) return 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4)
    if (std::abs(image->rgba[i] - r) < 16 && std::abs(image->rgba[i + 1] - g) < 16 &&
        std::abs(image->rgba[i + 2] - b) < 16)
      ++n;
  return n;
}

TEST_F(ChartPageE2e, EveryChartTypeIsCreatedAndReadyWithinASecond) {
  Json steps = Json::array();
  for (const char* type : {"clusteredBar", "stackedBar", "stackedBar100", "line", "stackedArea", "stackedArea100",
                           "pie", "donut", "scatter", "bubble", "waterfall", "mekko", "barMekko", "combo"}) {
    steps.push_back(step("create_chart", chart_of(type)));
  }
  const auto answers = run(steps);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const ToolAnswer& a = answers[i];
    SCOPED_TRACE(steps[i]["args"]["type"].get<std::string>());
    EXPECT_FALSE(a.is_error) << a.text;
    EXPECT_NE(a.text.find("chart_ref: chart-"), std::string::npos) << a.text;
    EXPECT_NE(a.text.find("ready: true"), std::string::npos) << a.text;
    EXPECT_EQ(a.text.find("still rendering"), std::string::npos) << a.text;
    EXPECT_LT(a.ms, 1000) << a.text;
  }
}

TEST_F(ChartPageE2e, PicturesCarryTheirChartReopenItAndShowEachEdit) {
  const fs::path before = work_ / "before.png", after = work_ / "after.png", direct = work_ / "direct.png";
  const Json steps = Json::array({
      step("create_chart", chart_of("clusteredBar")),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", before.string()}}),
      step("edit_chart", Json{{"chart_ref", "$ref"}, {"title", "Regions, revised"}}),
      step("set_chart_furniture", Json{{"chart_ref", "$ref"}, {"dataLabels", true}, {"legendPosition", "top"}}),
      step("configure_axes", Json{{"chart_ref", "$ref"}, {"axes", Json::array({Json{{"target", "primaryRange"}, {"max", 40}}})}}),
      step("format_numbers", Json{{"chart_ref", "$ref"}, {"target", "yAxis"}, {"prefix", "$"}, {"decimals", 1}}),
      step("style_series", Json{{"chart_ref", "$ref"}, {"series", Json::array({Json{{"name", "2025"}, {"color", "#FF0000"}}})}}),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", after.string()}, {"scale_factor", 2}}),
      step("manage_annotations", Json{{"chart_ref", "$ref"}, {"action", "add"}, {"kind", "horizontalLine"}, {"value", 10}}),
      step("create_chart", Json{{"chart_data_path", after.string()}}),
      step("get_chart_data", Json{{"chart_ref", "$ref"}}),
      step("create_and_export_chart_png",
           Json{{"type", "pie"}, {"categories", {"A", "B"}}, {"series", Json::array({Json{{"name", "S"}, {"values", {1, 2}}}})},
                {"file_path", direct.string()}}),
  });
  const auto a = run(steps);
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u}) EXPECT_FALSE(a[i].is_error) << a[i].tool << ": " << a[i].text;

  const auto first = picture_chart(before);
  const auto edited = picture_chart(after);
  ASSERT_TRUE(first && edited) << a[1].text << "\n" << a[7].text;
  EXPECT_EQ((*first)["title"], "Regions");
  EXPECT_EQ((*edited)["title"], "Regions, revised");
  EXPECT_EQ((*edited)["furniture"]["dataLabels"], true);
  EXPECT_EQ((*edited)["axes"]["left"]["max"], 40);
  EXPECT_EQ((*edited)["numberFormats"]["yAxis"]["prefix"], "$");
  EXPECT_EQ((*edited)["seriesData"], (*first)["seriesData"]);
  EXPECT_NE(a[7].text.find("width: 1600"), std::string::npos) << a[7].text;
  // The red series shows in the second picture only.
  EXPECT_LT(pixels_near(before, 255, 0, 0), 100u);
  EXPECT_GT(pixels_near(after, 255, 0, 0), 5000u);

  // An annotation is kept and named by its id.
  EXPECT_FALSE(a[8].is_error) << a[8].text;
  EXPECT_NE(a[8].text.find("id: annotation-1"), std::string::npos) << a[8].text;

  // The picture reopens as the same chart.
  const auto reopened = Json::parse(a[10].text);
  EXPECT_EQ(reopened["chart_data"], *edited) << a[10].text;
  EXPECT_TRUE(picture_chart(direct).has_value()) << a[11].text;
}

// Decoded pixels of a PNG file (empty when it is not one).
base::Image png_image(const fs::path& path) {
  const std::string bytes = read_bytes(path);
  auto image = base::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return image ? std::move(*image) : base::Image{};
}

// Pixels of a PNG file in a strong colour: one channel well above the others ('r', 'g' or 'b'),
// or any of the three ('*'). Chart fills may be slightly translucent, so no exact colour.
std::size_t saturated_pixels(const fs::path& path, char hue) {
  const base::Image image = png_image(path);
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
    const bool red = r - std::max(g, b) > 100, green = g - std::max(r, b) > 80, blue = b - std::max(r, g) > 100;
    if ((hue == 'r' && red) || (hue == 'g' && green) || (hue == 'b' && blue) || (hue == '*' && (red || green || blue)))
      ++n;
  }
  return n;
}

const char* const kTypes[] = {"clusteredBar",   "stackedBar", "stackedBar100", "line",    "stackedArea",
                              "stackedArea100", "pie",        "donut",         "scatter", "bubble",
                              "waterfall",      "mekko",      "barMekko",      "combo"};

TEST_F(ChartPageE2e, EveryChartTypeIsDrawnAsAskedAndItsAnswersAgreeWithThePicture) {
  Json steps = Json::array();
  for (const char* type : kTypes) {
    Json args = chart_of(type);
    args["colors"] = Json::array({"#FF0000", "#00A000", "#0000FF"});
    steps.push_back(step("create_chart", args));
    steps.push_back(step("export_chart_png",
                         Json{{"chart_ref", "$ref"}, {"file_path", (work_ / (std::string(type) + ".png")).string()}}));
  }
  // Bubbles: two large and one small against one large and two small.
  for (const char* sizes : {"[1,40,40]", "[1,1,40]"}) {
    steps.push_back(
        step("create_chart", Json::parse(std::string(R"({"type":"bubble","categories":["Alpha","Beta","Gamma"],
      "series":[{"name":"x","values":[1,2,3]},{"name":"y","values":[1,2,3],"color":"#FF0000"},{"name":"size","values":)") +
                                         sizes + "}]}")));
    steps.push_back(
        step("export_chart_png",
             Json{{"chart_ref", "$ref"}, {"file_path", (work_ / (std::string("bubble-") + sizes + ".png")).string()}}));
  }
  steps.push_back(step("get_chart_layout", Json{{"chart_ref", "$ref"}, {"include_labels", true}}));
  steps.push_back(step("create_chart", chart_of("mekko")));
  steps.push_back(step("get_chart_state", Json{{"chart_ref", "$ref"}}));
  const auto a = run(steps);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_FALSE(a[i].is_error) << a[i].tool << ": " << a[i].text;
  for (const char* type : kTypes) {
    SCOPED_TRACE(type);
    const fs::path path = work_ / (std::string(type) + ".png");
    // Bars, areas, slices and bubbles fill thousands of pixels; scatter markers a few hundred.
    const std::size_t least = std::string(type) == "scatter" ? 100 : 2000;
    EXPECT_GT(saturated_pixels(path, '*'), least) << "the chart's colours are drawn";
    ASSERT_TRUE(picture_chart(path).has_value());
    EXPECT_EQ((*picture_chart(path))["chartType"], type);
  }
  const std::size_t two_large = saturated_pixels(work_ / "bubble-[1,40,40].png", 'r');
  const std::size_t one_large = saturated_pixels(work_ / "bubble-[1,1,40].png", 'r');
  EXPECT_GT(one_large, 2000u);
  EXPECT_GT(two_large, 3 * one_large / 2) << "bubble areas follow their sizes";
  // Each point is labelled with its name (data labels are listed when asked for).
  const std::size_t layout = steps.size() - 3;
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    EXPECT_NE(a[layout].text.find(name), std::string::npos) << a[layout].text;
  // Mekko columns are as wide as their totals (North 32 of 105), as the state says.
  const std::string& state = a.back().text;
  EXPECT_NE(state.find("\"mekko\""), std::string::npos) << state;
  EXPECT_NE(state.find("0.305"), std::string::npos) << state;
  EXPECT_EQ(state.find("equal width"), std::string::npos) << state;
}

// What a recipe's own text says of its series i: drawn as a line, on the secondary axis, and
// in percent (a share or rate with no other unit offered in brackets).
struct RecipeSeries {
  bool line = false, secondary = false, percent = false;
};
RecipeSeries recipe_series(const Json& recipe, std::size_t i) {
  const Json& lines = recipe["data"]["series"];
  const std::string text = i < lines.size() ? lines[i].get<std::string>() : std::string();
  const auto says = [&](std::string_view phrase) { return text.find(phrase) != std::string::npos; };
  return {says("(line"), says("secondary axis"), (says("%") || says("percent")) && !says("(or ")};
}

// The layout's name of the axis a recipe's series i is read on; empty for series no value axis
// reads (a bubble's size, a bar mekko's widths).
std::string recipe_series_axis(const std::string& type, std::size_t i, const RecipeSeries& s) {
  if (type == "scatter" || type == "bubble") return i == 0 ? "x" : i == 1 ? "value" : "";
  if (type == "barMekko" && i == 0) return "";
  return s.secondary ? "secondary" : "value";
}

// The layout's mapping of one axis: "value" (the primary range), "secondary" or "x" (the value
// axis across scatter and bubble charts).
const Json* layout_axis(const Json& layout, const std::string& name) {
  for (const Json& a : layout["axisMapping"]) {
    const std::string role = a.value("role", ""), type = a.value("type", "");
    if ((name == "value" && role == "primaryRange") || (name == "secondary" && role == "secondaryRange") ||
        (name == "x" && role == "domain" && type == "value"))
      return &a;
  }
  return nullptr;
}

// The tick labels the layout drew on one axis (regions "tick:<side>:<n>" of the axis "axis:<side>").
std::vector<std::string> tick_labels(const Json& layout, const std::string& axis) {
  std::vector<std::string> out;
  const Json* mapping = layout_axis(layout, axis);
  if (!mapping) return out;
  const std::string side = mapping->value("id", "").substr(std::string("axis:").size());
  const std::string prefix = "tick:" + side + ":";
  for (const Json& r : layout["regions"])
    if (r.value("kind", "") == "tickLabel" && r.value("id", "").starts_with(prefix) && !r.value("text", "").empty())
      out.push_back(r["text"]);
  return out;
}

TEST_F(ChartPageE2e, EveryRecipeIsBuiltWithTheSetUpItsTextDescribes) {
  const Json& recipes = documents::builtin_recipes();
  ASSERT_EQ(recipes.size(), 44u);
  Json steps = Json::array();
  for (const Json& r : recipes) {
    steps.push_back(step("create_chart", Json{{"recipe", r["id"]}}));
    steps.push_back(step("get_chart_state", Json{{"chart_ref", "$ref"}}));
    steps.push_back(step("get_chart_layout", Json{{"chart_ref", "$ref"}}));
  }
  // The combos with a right axis once more in two plain colours, to find the rate line in the
  // picture; churn-analysis also with data of the caller's own.
  const char* const combos[] = {"margin-trend", "churn-analysis", "customer-concentration", "unit-cost-trend"};
  const Json colours = Json::array({"#B4B4B4", "#FF0000"});
  std::vector<std::pair<std::string, Json>> drawn;
  for (const char* id : combos) drawn.emplace_back(id, Json{{"recipe", id}, {"colors", colours}});
  drawn.emplace_back("own data", Json{{"recipe", "churn-analysis"}, {"colors", colours},
                                      {"categories", {"Q1", "Q2", "Q3", "Q4", "Q5"}},
                                      {"series", Json::parse(R"([{"name":"Lost","values":[400,520,610,580,700]},
                                                                 {"name":"Rate %","values":[4.1,4.6,5.2,4.9,5.6]}])")}});
  for (const auto& [name, args] : drawn) {
    steps.push_back(step("create_chart", args));
    steps.push_back(step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", (work_ / (name + ".png")).string()}}));
    steps.push_back(step("get_chart_layout", Json{{"chart_ref", "$ref"}}));
  }
  const auto a = run(steps);
  for (const ToolAnswer& answer : a) ASSERT_FALSE(answer.is_error) << answer.tool << ": " << answer.text;

  for (std::size_t k = 0; k < recipes.size(); ++k) {
    const Json& recipe = recipes[k];
    const std::string id = recipe["id"], type = recipe["type"];
    SCOPED_TRACE(id);
    const Json state = Json::parse(a[3 * k + 1].text), layout = Json::parse(a[3 * k + 2].text);
    EXPECT_EQ(state["chartType"], type);
    // The set-up of the recipe is applied whole: nothing of it is kept undrawn.
    EXPECT_EQ(a[3 * k].text.find("partially applied"), std::string::npos) << a[3 * k].text;
    const Json& combo = state["setup"].value("combo", Json::object());
    const std::size_t count = state["series"].size();
    bool any_secondary = false;
    double right_top = 0;  // the largest value of the series on the right axis
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE("series " + std::to_string(i));
      const RecipeSeries said = recipe_series(recipe, i);
      any_secondary = any_secondary || said.secondary;
      if (said.secondary)
        for (const Json& v : recipe["example"]["series"][i]["values"]) right_top = std::max(right_top, v.get<double>());
      if (type == "combo") {
        // The form: bars, or the line the recipe names.
        std::optional<bool> line;
        for (const Json& t : combo.value("seriesTypes", Json::array()))
          if (t.value("index", -1) == static_cast<int>(i)) line = t.value("type", "") == "line";
        EXPECT_EQ(line.value_or(i + 1 == count), said.line);
        bool right = false;
        for (const Json& s : combo.value("rightAxisSeries", Json::array())) right = right || s == static_cast<int>(i);
        EXPECT_EQ(right, said.secondary) << a[3 * k].text << "\n" << a[3 * k + 1].text;
      }
      const std::string axis = recipe_series_axis(type, i, said);
      // The page keeps a format for the x axis of scatter and bubble charts without drawing it.
      if (!said.percent || axis.empty() || axis == "x") continue;
      const auto labels = tick_labels(layout, axis);
      ASSERT_FALSE(labels.empty()) << axis;
      for (const std::string& label : labels) EXPECT_TRUE(label.ends_with("%")) << axis << " axis: " << label;
    }
    // A right axis is drawn exactly when a series sits on it, scaled to that series.
    const Json* right = layout_axis(layout, "secondary");
    EXPECT_EQ(right != nullptr, any_secondary);
    if (right) {
      EXPECT_FALSE(tick_labels(layout, "secondary").empty());
      EXPECT_GE((*right)["max"].get<double>(), right_top);
      EXPECT_LE((*right)["max"].get<double>(), 4 * right_top);
    }
    // A ratio written with an x reads so on its axis.
    if (recipe["guidance"].dump().find("and an x") != std::string::npos) {
      for (const std::string& label : tick_labels(layout, "value")) EXPECT_TRUE(label.ends_with("x")) << label;
    }
  }

  // The rate line is drawn well above the plot's floor (on the count axis it lay along it).
  const std::size_t first = 3 * recipes.size();
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    SCOPED_TRACE(drawn[k].first);
    const Json layout = Json::parse(a[first + 3 * k + 2].text);
    ASSERT_NE(layout_axis(layout, "secondary"), nullptr);
    const base::Image image = png_image(work_ / (drawn[k].first + ".png"));
    ASSERT_GT(image.width, 0u);
    const double scale = image.width / layout["canvas"]["width"].get<double>();
    const Json& plot = layout["plotArea"];
    const double x0 = plot["x"].get<double>() * scale, x1 = x0 + plot["width"].get<double>() * scale;
    const double y0 = plot["y"].get<double>() * scale;
    const double above_floor = y0 + 0.75 * plot["height"].get<double>() * scale;
    std::size_t red_high = 0;
    for (std::size_t y = static_cast<std::size_t>(y0); y < static_cast<std::size_t>(above_floor) && y < image.height; ++y) {
      for (std::size_t x = static_cast<std::size_t>(x0); x < static_cast<std::size_t>(x1) && x < image.width; ++x) {
        const std::size_t at = 4 * (y * image.width + x);
        const int r = image.rgba[at], g = image.rgba[at + 1], b = image.rgba[at + 2];
        if (r - std::max(g, b) > 100) ++red_high;
      }
    }
    EXPECT_GT(red_high, 200u) << "red pixels in the upper three quarters of the plot";
  }
}

// The program's path on PATH, or empty where it is not there.
fs::path on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const fs::path candidate = fs::path(dir) / program;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

// The SVG, drawn back by rsvg-convert, matches the PNG of the same chart. Without rsvg-convert
// this check alone is skipped: the test goes on and its other checks still count.
void expect_svg_draws_like_png(const fs::path& svg, const fs::path& png_path, const fs::path& back,
                               const fs::path& log) {
  const fs::path rsvg = on_path("rsvg-convert");
  if (rsvg.empty()) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not on PATH, so the SVG is not drawn back";
  }
  e2e::Child convert(rsvg.string(), {"-o", back.string(), svg.string()}, {}, {.stderr_file = log});
  ASSERT_EQ(convert.wait(60s), 0) << convert.stderr_text();
  const base::Image png = png_image(png_path), drawn = png_image(back);
  ASSERT_EQ(drawn.width, png.width);
  ASSERT_EQ(drawn.height, png.height);
  std::size_t differ = 0;
  for (std::size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
    // rsvg leaves the background transparent where nothing is drawn: compare over white.
    const auto over_white = [](const std::vector<std::uint8_t>& px, std::size_t at, int c) {
      return (px[at + c] * px[at + 3] + 255 * (255 - px[at + 3])) / 255;
    };
    for (int c = 0; c < 3; ++c) {
      if (std::abs(over_white(png.rgba, i, c) - over_white(drawn.rgba, i, c)) > 64) {
        ++differ;
        break;
      }
    }
  }
  EXPECT_LT(differ, png.rgba.size() / 4 / 50) << "at most 2 % of the pixels differ";
}

TEST_F(ChartPageE2e, RecipesLinesSvgChecksAndWindowsAnswerTruly) {
  const fs::path recipe = work_ / "recipe.png", lined = work_ / "lined.png", svg = work_ / "lined.svg";
  Json crowded = Json::parse(R"({"type":"clusteredBar","dimensions":{"width":260,"height":180},
    "categories":["A very long category name one","A very long category name two","A very long category name three"],
    "series":[{"name":"S","values":[1,3,2]}],
    "axes":[{"target":"domain","overflowStrategy":"none"}]})");
  Json roomy = chart_of("clusteredBar");
  roomy["dimensions"] = Json{{"width", 1200}, {"height", 800}};
  const Json steps = Json::array({
      step("create_chart", Json{{"recipe", "pl-bridge"}}),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", recipe.string()}}),
      step("create_chart", chart_of("clusteredBar")),
      step("manage_annotations", Json{{"chart_ref", "$ref"},
                                      {"action", "add"},
                                      {"kind", "horizontalLine"},
                                      {"value", 10},
                                      {"color", "#FF00FF"},
                                      {"width", 3}}),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"file_path", lined.string()}}),
      step("export_chart_svg", Json{{"chart_ref", "$ref"}, {"file_path", svg.string()}}),
      step("create_chart", crowded),
      step("check_chart", Json{{"chart_ref", "$ref"}}),
      step("create_chart", roomy),
      step("check_chart", Json{{"chart_ref", "$ref"}}),
      step("get_active_chart", Json::object()),
      step("list_charts", Json::object()),
      step("save_chart_as", Json{{"chart_ref", "$ref"}}),
      step("close_chart", Json{{"chart_ref", "$ref"}}),
  });
  const auto a = run(steps);
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 13u})
    EXPECT_FALSE(a[i].is_error) << a[i].tool << ": " << a[i].text;

  // The recipe's worked example is drawn.
  EXPECT_NE(a[0].text.find("recipe: pl-bridge"), std::string::npos) << a[0].text;
  EXPECT_NE(a[0].text.find("recipe_data: worked example"), std::string::npos) << a[0].text;
  ASSERT_TRUE(picture_chart(recipe).has_value()) << a[1].text;
  EXPECT_EQ((*picture_chart(recipe))["chartType"], "waterfall");

  // The line at 10 crosses the plot.
  EXPECT_GT(pixels_near(lined, 255, 0, 255), 600u);

  // The SVG draws like the PNG.
  ASSERT_TRUE(fs::exists(svg)) << a[5].text;
  expect_svg_draws_like_png(svg, lined, work_ / "back.png", logs_.path() / "rsvg.txt");

  // Checks measure the drawing: long names on a small chart collide, a roomy chart passes.
  const Json crowded_check = Json::parse(a[7].text), roomy_check = Json::parse(a[9].text);
  EXPECT_EQ(crowded_check["ok"], false) << a[7].text;
  EXPECT_GE(crowded_check["counts"]["collisions"].get<int>(), 1) << a[7].text;
  EXPECT_EQ(roomy_check["ok"], true) << a[9].text;
  EXPECT_EQ(roomy_check["counts"]["collisions"], 0) << a[9].text;

  // The chart made last is the active one, and windows are named after their charts.
  EXPECT_NE(a[10].text.find("Regions \u2013 "), std::string::npos) << a[10].text;
  const auto newest = a[8].text.substr(0, a[8].text.find('\n'));
  EXPECT_NE(a[10].text.find(newest), std::string::npos) << a[10].text;
  EXPECT_EQ(a[11].text.find(newest), 0u) << "the newest chart is listed first\n" << a[11].text;
  // No dialog opens here: save-as says so; closing says the window closed.
  EXPECT_TRUE(a[12].is_error);
  EXPECT_NE(a[12].text.find("save_chart_as requires native_dialog on hub charts"), std::string::npos) << a[12].text;
  EXPECT_NE(a[13].text.find("status: closed"), std::string::npos) << a[13].text;
}

// A pie inserted into a deck with percentage labels carries them on its slide: the picture's
// chart draws "60%", "30%", "10%", and the reply verifies it only because they are so; a line
// asked for percentages is written with its values, and its reply says so and verifies nothing.
TEST_F(ChartPageE2e, ADeckPieAskedForPercentagesShowsThemOnItsSlide) {
  const fs::path deck = work_ / "Deck.pptx";
  std::ofstream(deck, std::ios::binary) << templates::blank_presentation_bytes();
  const auto insert = [&](const std::string& type) {
    Json chart = Json::parse(R"({"title":"Mix","categories":["A","B","C"],"series":[{"name":"Units","values":[120,60,20]}],
      "furniture":{"dataLabels":true,"dataLabelParts":["percentage"]}})");
    chart["type"] = type;
    return step("update_presentation",
                Json{{"file_path", deck.string()},
                     {"edits", Json::array({Json{{"slide", 1}, {"ops", Json::array({Json{{"op", "insert_chart"}, {"chart", chart}}})}}})}});
  };
  const auto a = run(Json::array({insert("pie"), insert("line")}));
  ASSERT_FALSE(a[0].is_error) << a[0].text;
  EXPECT_NE(a[0].text.find("payload tags+png, verified"), std::string::npos) << a[0].text;
  EXPECT_EQ(a[0].text.find("data labels"), std::string::npos) << a[0].text;
  ASSERT_FALSE(a[1].is_error) << a[1].text;
  EXPECT_NE(a[1].text.find("not verified (its data labels are not what was asked)"), std::string::npos) << a[1].text;
  EXPECT_NE(a[1].text.find("! data labels: percentage labels are not drawn on a line chart"), std::string::npos)
      << a[1].text;

  auto package = pptx_file::pptx_package_open(read_bytes(deck));
  ASSERT_TRUE(package.has_value()) << package.error();
  auto pictures = pptx_file::pptx_scan_slides(*package);
  ASSERT_TRUE(pictures.has_value()) << pictures.error();
  std::optional<Json> pie;
  for (const auto& p : *pictures)
    if (p.data && (*p.data)["chartType"] == "pie") pie = *p.data;
  ASSERT_TRUE(pie.has_value()) << a[0].text;
  EXPECT_EQ((*pie)["furniture"]["dataLabelParts"], Json::array({"percentage"}));
  auto drawn = pages::chart_draw(*pie, {});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  std::vector<std::string> labels;
  for (const auto& b : drawn->layout.boxes)
    if (b.kind == quarvelin::render::ChartBoxKind::data_label) labels.push_back(b.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"60%", "30%", "10%"}));
}

// What the Hub's own page refuses or cannot do as asked is said as such: an insertion whose
// labels name a category the chart lacks leaves no chart behind, an export past the largest canvas
// names what it drew, and a chart closed since is named as unknown.
TEST_F(ChartPageE2e, RefusedInsertionsWideExportsAndClosedChartsAreSaidAsSuch) {
  const fs::path deck = work_ / "Deck.pptx";
  std::ofstream(deck, std::ios::binary) << templates::blank_presentation_bytes();
  Json labelled = chart_of("clusteredBar");
  labelled["furniture"] = Json::parse(R"({"dataLabels":true,"dataLabelTexts":[{"series":"2024","category":"Nowhere","text":"x"}]})");
  const Json insert =
      Json{{"file_path", deck.string()},
           {"edits", Json::array({Json{{"slide", 1}, {"ops", Json::array({Json{{"op", "insert_chart"}, {"chart", labelled}}})}}})}};
  const auto a = run(Json::array({
      step("update_presentation", insert),
      step("get_active_chart", Json::object()),
      step("create_chart", chart_of("pie")),
      step("export_chart_png", Json{{"chart_ref", "$ref"}, {"dimensions", {{"width", 5000}, {"height", 300}}}}),
      step("close_chart", Json{{"chart_ref", "$ref"}}),
      step("get_chart_state", Json{{"chart_ref", "$ref"}}),
  }));
  ASSERT_TRUE(a[0].is_error) << a[0].text;
  EXPECT_NE(a[0].text.find("\"Nowhere\" is not in the chart"), std::string::npos) << a[0].text;
  for (const char* hub_words : {"The chart exists", "Do not create it again", "chart_ref"})
    EXPECT_EQ(a[0].text.find(hub_words), std::string::npos) << hub_words << "\n" << a[0].text;
  EXPECT_TRUE(a[1].is_error) << "no chart is left open\n" << a[1].text;

  ASSERT_FALSE(a[3].is_error) << a[3].text;
  EXPECT_NE(a[3].text.find("\nnote: dimensions 5000 x 300 are past the largest canvas the Hub draws (4000 pixels a "
                           "side): the chart was drawn on a canvas of 4000 x 300, written as 4000 x 300 pixels"),
            std::string::npos)
      << a[3].text;
  ASSERT_FALSE(a[4].is_error) << a[4].text;
  const std::string ref = a[2].text.substr(11, a[2].text.find('\n') - 11);
  EXPECT_TRUE(a[5].is_error);
  EXPECT_TRUE(a[5].text.starts_with("refused: no chart with chart_ref \"" + ref +
                                    "\" is open in the Hub: it was closed (or its session ended), or the reference is "
                                    "mistyped. list_charts names the open charts with their chart_ref."))
      << a[5].text;
}

class ChartPageE2eOfficeSuite : public ChartPageE2e {};

TEST_F(ChartPageE2eOfficeSuite, AChartInsertedIntoAPublicDeckIsWrittenWithItsDataAndRenders) {
  const auto corpus = testing::shared_corpus_dir();
  if (!corpus || !fs::exists(*corpus / "pptx-public/2411-Performance_Up.pptx")) {
    GTEST_SKIP() << "the shared corpus (../shared/corpus/pptx-public) is not here";
  }
  const fs::path deck = work_ / "Performance.pptx";
  fs::copy_file(*corpus / "pptx-public/2411-Performance_Up.pptx", deck);
  fs::permissions(deck, fs::perms::owner_write, fs::perm_options::add);  // the corpus is read-only
  const Json chart = Json::parse(R"({"type":"donut","title":"Mix","categories":["Web","Shop"],
    "series":[{"name":"Share","values":[60,40]}]})");
  const auto a = run(Json::array({
      step("update_presentation",
           Json{{"file_path", deck.string()},
                {"edits", Json::array({Json{{"slide", 1}, {"ops", Json::array({Json{{"op", "insert_chart"}, {"chart", chart}}})}}})}}),
  }));
  ASSERT_FALSE(a[0].is_error) << a[0].text;
  EXPECT_NE(a[0].text.find("status: written"), std::string::npos) << a[0].text;
  // The written deck holds a chart picture carrying the chart's data.
  auto package = pptx_file::pptx_package_open(read_bytes(deck));
  ASSERT_TRUE(package.has_value()) << package.error();
  auto pictures = pptx_file::pptx_scan_slides(*package);
  ASSERT_TRUE(pictures.has_value()) << pictures.error();
  std::vector<Json> charts;
  for (const auto& p : *pictures)
    if (p.data) charts.push_back(*p.data);
  ASSERT_EQ(charts.size(), 1u) << a[0].text;
  EXPECT_EQ(charts[0]["chartType"], "donut");
  EXPECT_EQ(charts[0]["seriesData"], Json::parse(R"([["","Share"],["Web",60],["Shop",40]])"));

  const fs::path slides = work_ / "slides";
  e2e::Child render(PELNOR_RENDER_TOOL, {deck.string(), slides.string(), "--slide", "1"}, {},
                    {.stderr_file = logs_.path() / "render.txt"});
  EXPECT_EQ(render.wait(120s), 0) << render.stderr_text();
  EXPECT_FALSE(fs::is_empty(slides));

  if (!office_suite::installed()) {
    GTEST_SKIP() << "no office suite is installed here (soffice is not on PATH), so the written deck is not opened";
  }
  const office_suite::PdfRun pdf = office_suite::convert_to_pdf(deck, work_ / "pdf");
  EXPECT_EQ(pdf.exit_code, 0) << pdf.output;
  EXPECT_GE(pdf.pages, 1) << pdf.output;
}

}  // namespace
}  // namespace pelnor

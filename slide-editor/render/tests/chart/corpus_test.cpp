// The chart decks of the public corpus drawn by pelnor-render on the fixture fonts: every slide
// renders, none fails, and every chart frame shows ink. The PNGs stay in the build folder for
// review.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "base/image.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/tools/render_deck.h"
#include "testing/temp_home.h"

namespace quarvelin::render {
namespace {

namespace fs = std::filesystem;

// Applies to each deck separately: run_tool starts its clock after the spawn, so a slow deck takes
// no time from the next.
constexpr auto kDeckTimeLimit = std::chrono::seconds(180);

// A file that cannot be opened reads as an empty string, so a missing PNG reaches the decoder as
// zero bytes.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// pelnor-render with an argument vector and the fixture fonts; -1 when it outlived the limit.
int run_tool(const fs::path& deck, const fs::path& outdir, std::string& err) {
  fs::create_directories(outdir);
  const fs::path out_file = outdir / "stdout.txt", err_file = outdir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes to files and not to pipes: the parent reads nothing until the child has
  // ended, and a full pipe would block the child until the deadline.
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Named strings, because argv holds pointers into their buffers, which must live until
  // posix_spawn returns.
  std::string tool = PELNOR_RENDER_TOOL, deck_arg = deck.string(), out_arg = outdir.string();
  std::string width = "--width", px = "1280";
  char* argv[] = {tool.data(), deck_arg.data(), out_arg.data(), width.data(), px.data(), nullptr};
  // This list replaces the parent's environment, so a variable not added here doesn't reach the
  // tool. The sanitizer options are passed on when set.
  std::vector<std::string> env_text = {std::string("WINDIR=") + FONTS_FIXTURE_TREE, "HOME=/nonexistent"};
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env_text.push_back(std::string("ASAN_OPTIONS=") + asan);
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env_text.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  std::vector<char*> env;
  // The pointers are taken only once env_text is complete; a later push_back could move the
  // strings and leave them dangling.
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    err = "cannot start " + tool;
    return 127;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeckTimeLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      // After the kill, a blocking waitpid reaps the child, so no zombie stays and stderr.txt has
      // its last content before it is read.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      err = read_all(err_file);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  err = read_all(err_file);
  // An exit status is 0 to 255 and a signal gives 128 plus its number, such as 134 for SIGABRT
  // (6), so neither can be mistaken for the -1 of a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Edges in the slide's own units; ink_pixels turns them into pixels with the scale.
struct Frame {
  double x0, y0, x1, y1;
};

void collect_chart_frames(const model::ColorContext& ctx, std::span<const model::Shape> shapes, std::vector<Frame>& out) {
  for (const auto& shape : shapes) {
    if (shape.hidden || !std::holds_alternative<model::ChartShape>(shape.kind)) continue;
    const model::Xfrm f = model::shape_effective_xfrm(ctx, shape);
    out.push_back({f.x, f.y, f.x + f.cx, f.y + f.cy});
  }
}

// Pixels inside the frame that stand apart from its most common colour.
std::size_t ink_pixels(const base::Image& image, double scale, const Frame& f) {
  // Cuts a frame that reaches past the picture to its edge, then drops the fraction: on a 1280
  // pixel wide image 1300.5 becomes 1280 and -4 becomes 0. The upper bounds are exclusive in the
  // loops below, so 1280 is never read as a column.
  const auto clampi = [](double v, std::uint32_t hi) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(hi)));
  };
  const std::uint32_t x0 = clampi(f.x0 * scale, image.width), x1 = clampi(f.x1 * scale, image.width);
  const std::uint32_t y0 = clampi(f.y0 * scale, image.height), y1 = clampi(f.y1 * scale, image.height);
  std::unordered_map<std::uint32_t, std::size_t> counts;
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return std::uint32_t{image.rgba[i]} | std::uint32_t{image.rgba[i + 1]} << 8 | std::uint32_t{image.rgba[i + 2]} << 16;
  };
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) ++counts[pixel(x, y)];
  }
  // A frame with no area, or wholly off the picture, has no pixels. Returning here keeps
  // max_element's end iterator from being dereferenced, and 0 fails the caller's threshold.
  if (counts.empty()) return 0;
  const auto background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  std::size_t ink = 0;
  for (const auto& [colour, n] : counts) {
    // The distance is the largest difference in one channel. Against white, a grey of 217 differs
    // by 38 and doesn't count, while a grey of 89 differs by 166 and does.
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      d = std::max(d, std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF)));
    }
    if (d > 48) ink += n;
  }
  return ink;
}

TEST(ChartCorpus, ChartDecksRenderWithInkInEveryChartFrame) {
  const auto shared = pelnor::testing::shared_corpus_dir();
  if (!shared || !fs::is_directory(*shared / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no chart deck to render";
  }
  const char* decks[] = {"bar-chart", "line-chart", "radar-chart", "chart-picture-bg", "chart-slide-bg",
                         "aascu.org_workarea_downloadasset.aspx_id=5864"};
  int charts = 0;
  for (const char* name : decks) {
    const fs::path deck = *shared / "pptx-public" / (std::string(name) + ".pptx");
    if (!fs::exists(deck)) {
      ADD_FAILURE() << deck << " is missing from the corpus";
      continue;
    }
    const fs::path outdir = fs::path(CHART_CORPUS_OUT) / name;
    // Clears the pictures of an earlier run, which could otherwise stand in for slides the tool
    // did not write this time.
    fs::remove_all(outdir);
    std::string err;
    const int rc = run_tool(deck, outdir, err);
    ASSERT_NE(rc, -1) << name << " did not finish within the time limit";
    ASSERT_EQ(rc, 0) << name << ": " << err;
    // A zero exit code isn't enough: UBSan by default prints "runtime error" and lets the program
    // go on, so the text of stderr is searched too.
    EXPECT_EQ(err.find("panicked"), std::string::npos) << name << ": " << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << name << ": " << err;
    const std::string bytes = read_all(deck);
    auto read = package_deck_reader()(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(read) << name << ": " << read.error();
    // The 1280 must match the --width that run_tool passes. With a slide 960 units wide the scale
    // is 1.333, and an edge at 90 falls on pixel 120.
    const double scale = 1280.0 / read->slide_width;
    for (std::size_t i = 0; i < read->slides.size(); ++i) {
      const auto& slide = *read->slides[i];
      const auto ctx = model::color_context_for_slide(*read, slide);
      // A slide skipped here adds nothing to charts, so any chart on it shows up as a shortfall in
      // the final count.
      if (!ctx) continue;
      std::vector<Frame> frames;
      collect_chart_frames(*ctx, slide.shapes, frames);
      if (frames.empty()) continue;
      // File numbers start at 1 and have three digits: index 0 is slide-001.png.
      const std::string png = read_all(outdir / fmt::format("slide-{:03}.png", i + 1));
      const auto image = base::decode_image(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
      ASSERT_TRUE(image) << name << " slide " << i + 1 << " is no picture";
      for (const auto& f : frames) {
        ++charts;
        EXPECT_GE(ink_pixels(*image, scale, f), 200u) << name << " slide " << i + 1 << ": a chart frame without ink";
      }
    }
  }
  std::cout << fmt::format("{} chart frames drawn; pictures in {}\n", charts, CHART_CORPUS_OUT);
  // Guards against frames that silently drop out of the loop, which would leave the ink check with
  // nothing to test. Changing the deck list means changing this number.
  EXPECT_EQ(charts, 13);
}

}  // namespace
}  // namespace quarvelin::render

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "base/image.h"
#include "testing/temp_home.h"

extern char** environ;

namespace quarvelin::render {
namespace {

namespace fs = std::filesystem;

constexpr auto kDeckTimeLimit = std::chrono::seconds(180);

struct RunResult {
  int exit_code = -1;  // -1: killed after the time limit
  std::string out, err;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs pelnor-render with an argument vector (no shell), its output in files beside the PNGs.
RunResult run_tool(const fs::path& deck, const fs::path& outdir, char** env = environ) {
  fs::create_directories(outdir);
  const fs::path out_file = outdir / "stdout.txt", err_file = outdir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string tool = PELNOR_RENDER_TOOL, deck_arg = deck.string(), out_arg = outdir.string();
  std::string width = "--width", px = "1280", stats = "--stats";
  char* argv[] = {tool.data(), deck_arg.data(), out_arg.data(), width.data(), px.data(), stats.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (spawned != 0) {
    result.err = "cannot start " + tool;
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeckTimeLimit;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.err = read_all(err_file);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_all(out_file);
  result.err = read_all(err_file);
  return result;
}

TEST(RenderCorpus, EveryReadablePublicDeckRendersEverySlideAtItsCanvasSize) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no deck to render";
  }
  std::vector<fs::path> decks;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public")) {
    if (e.path().extension() == ".pptx") decks.push_back(e.path());
  }
  std::sort(decks.begin(), decks.end());
  const fs::path out_root = RENDER_CORPUS_OUT;
  int rendered = 0, unreadable = 0, slides = 0;
  const std::regex slide_line(R"(slide (\d+): render [0-9.]+ ms, encode [0-9.]+ ms, (\d+) x (\d+))");
  for (const auto& deck : decks) {
    const fs::path outdir = out_root / deck.stem();
    fs::remove_all(outdir);
    const RunResult run = run_tool(deck, outdir);
    if (run.exit_code == 2 && run.err.find("package reader not built yet") != std::string::npos) {
      GTEST_SKIP() << "the package reader of this build is not built yet; nothing to render";
    }
    ASSERT_NE(run.exit_code, -1) << deck.filename() << " did not finish within the time limit";
    if (run.exit_code == 2) {
      ++unreadable;  // a deck that cannot be read gives its error and no picture
      EXPECT_FALSE(run.err.empty()) << deck.filename();
      continue;
    }
    EXPECT_EQ(run.exit_code, 0) << deck.filename() << ": " << run.err;
    ++rendered;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), slide_line), end; it != end; ++it) {
      ++slides;
      const auto number = std::stoul((*it)[1]);
      const auto w = std::stoul((*it)[2]), h = std::stoul((*it)[3]);
      EXPECT_EQ(w, 1280u) << deck.filename() << " slide " << number;
      const std::string png = read_all(outdir / fmt::format("slide-{:03}.png", number));
      ASSERT_GE(png.size(), 24u) << deck.filename() << " slide " << number;
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
      EXPECT_EQ(base::sniff_image_format(bytes), base::ImageFormat::png);
      auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
      };
      EXPECT_EQ(be32(16), w) << deck.filename() << " slide " << number;
      EXPECT_EQ(be32(20), h) << deck.filename() << " slide " << number;
    }
  }
  std::cout << fmt::format("rendered {} decks ({} slides), {} unreadable; pictures in {}\n", rendered, slides,
                           unreadable, out_root.string());
  EXPECT_GT(rendered, 0);
}

// Decks with text, tables and fields, drawn on the font database's fixture fonts (never the
// machine's): every slide renders, and each deck shows dark ink somewhere (its text).
TEST(RenderCorpus, TextDecksRenderOnTheFixtureFonts) {
  const auto shared = pelnor::testing::shared_corpus_dir();
  if (!shared || !fs::is_directory(*shared / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no deck to render";
  }
  const fs::path corpus = *shared / "pptx-public";
  std::vector<std::string> env_text = {std::string("WINDIR=") + FONTS_FIXTURE_TREE, "HOME=/nonexistent"};
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  struct Deck {
    const char* name;
    bool has_text;  // table_test's cells are empty
  };
  const Deck decks[] = {{"table_test", false},         {"table_test2", true},   {"table-with-theme", true},
                        {"table-with-no-theme", true}, {"highlight-test-case", true}, {"with_japanese", true},
                        {"45541_Footer", true},        {"layouts", true}};
  for (const auto& [name, has_text] : decks) {
    const fs::path deck = corpus / (std::string(name) + ".pptx");
    if (!fs::exists(deck)) {
      ADD_FAILURE() << deck << " is missing from the corpus";
      continue;
    }
    const fs::path outdir = fs::path(RENDER_CORPUS_OUT) / "text" / name;
    fs::remove_all(outdir);
    const RunResult run = run_tool(deck, outdir, env.data());
    if (run.exit_code == 2 && run.err.find("package reader not built yet") != std::string::npos) {
      GTEST_SKIP() << "the package reader of this build is not built yet; nothing to render";
    }
    ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err;
    EXPECT_EQ(run.err.find("could not be drawn"), std::string::npos) << name << ": " << run.err;
    bool ink = false;
    for (const auto& e : fs::directory_iterator(outdir)) {
      if (e.path().extension() != ".png" || ink) continue;
      const std::string png = read_all(e.path());
      const auto image = base::decode_image(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
      if (!image) continue;
      for (std::size_t i = 0; i + 3 < image->rgba.size() && !ink; i += 4) {
        const int lum = (image->rgba[i] * 3 + image->rgba[i + 1] * 6 + image->rgba[i + 2]) / 10;
        ink = image->rgba[i + 3] > 200 && lum < 96;
      }
    }
    if (has_text) {
      EXPECT_TRUE(ink) << name << " shows no dark ink on any slide";
    }
  }
}

}  // namespace
}  // namespace quarvelin::render

// Whole-process figures of pelnor-render over the public decks at 1280 pixels, one process per
// deck: slides per second (read, render and encode; render alone), milliseconds per slide
// (mean, median, p90, max and which slide, each slide carrying its share of the deck's read),
// the shares of read, render and encode in the whole, the time spent decoding and reducing
// pictures, and peak memory (the largest maximum resident set). Then whole processes timed
// from start to exit (the median of five runs each): the decks of one slide, and single slides
// of the largest deck (in bytes) drawn with --slide.
// Pin it to one core to get one-core figures: taskset -c 2 ./bench/render_corpus_bench
// Arguments, both optional: the corpus folder, and another pelnor-render to time first (an
// older build): both are measured in the same run, the other one first, for before-and-after
// figures on the same machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A folder of its own per process, so that two runs side by side do not share one.
std::string fmt_out_root() { return "render_corpus_bench-" + std::to_string(getpid()); }

struct Process {
  bool started = false;
  std::string out;
  long max_rss_kb = 0;
  double wall_ms = 0;
};

// Runs the tool on a deck with --stats (and the extra arguments), its output kept.
Process run(const std::string& tool, const fs::path& deck, const fs::path& out_root,
            const std::vector<std::string>& extra = {}) {
  fs::remove_all(out_root);
  fs::create_directories(out_root);
  const fs::path out_file = out_root / "stdout.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = {tool, deck.string(), out_root.string(), "--stats"};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  Process p;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, args.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return p;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  p.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  p.started = true;
  p.max_rss_kb = usage.ru_maxrss;
  std::ifstream in(out_file);
  std::stringstream text;
  text << in.rdbuf();
  p.out = text.str();
  return p;
}

double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median wall time of five whole processes.
double process_ms(const std::string& tool, const fs::path& deck, const fs::path& out_root,
                  const std::vector<std::string>& extra) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) times.push_back(run(tool, deck, out_root, extra).wall_ms);
  return median_of(times);
}

void measure(const std::string& label, const std::string& tool, const std::vector<fs::path>& decks,
             const fs::path& out_root) {
  struct Slide {
    std::string name;
    double ms;  // its share of the read, its render and its encode
  };
  std::vector<Slide> slides;
  double total_all = 0, total_render = 0, total_read = 0, total_encode = 0, total_decode = 0, total_reduce = 0;
  long peak_kb = 0;
  std::string peak_deck;
  int unreadable = 0;
  std::vector<fs::path> one_slide_decks;
  fs::path largest;
  std::uintmax_t largest_bytes = 0;
  double largest_count = 0;
  const std::regex read_line(R"(read ([0-9.]+) ms, (\d+) slides)");
  const std::regex slide_line(R"(slide (\d+): render ([0-9.]+) ms, encode ([0-9.]+) ms)");
  const std::regex picture_part(R"(decoded in ([0-9.]+) ms \(longest [0-9.]+ ms\), pictures reduced in ([0-9.]+) ms)");
  for (const auto& deck : decks) {
    const Process p = run(tool, deck, out_root);
    if (!p.started) {
      std::printf("cannot start %s\n", tool.c_str());
      return;
    }
    const std::string& out = p.out;
    std::smatch m;
    if (!std::regex_search(out, m, read_line)) {
      ++unreadable;
      continue;
    }
    if (p.max_rss_kb > peak_kb) {
      peak_kb = p.max_rss_kb;
      peak_deck = deck.filename().string();
    }
    const double read_ms = std::stod(m[1]);
    const double count = std::max(1.0, std::stod(m[2]));
    if (std::stod(m[2]) == 1) one_slide_decks.push_back(deck);
    if (const auto bytes = fs::file_size(deck); bytes > largest_bytes) {
      largest_bytes = bytes, largest_count = count, largest = deck;
    }
    total_all += read_ms;
    total_read += read_ms;
    for (std::sregex_iterator it(out.begin(), out.end(), slide_line), end; it != end; ++it) {
      const double render = std::stod((*it)[2]), encode = std::stod((*it)[3]);
      total_all += render + encode;
      total_render += render;
      total_encode += encode;
      // Older builds print no picture figures.
      const std::string rest = it->suffix().str().substr(0, it->suffix().str().find('\n'));
      std::smatch pm;
      if (std::regex_search(rest, pm, picture_part)) {
        total_decode += std::stod(pm[1]);
        total_reduce += std::stod(pm[2]);
      }
      slides.push_back({deck.filename().string() + " slide " + (*it)[1].str(), read_ms / count + render + encode});
    }
  }
  std::printf("== %s: %s\n", label.c_str(), tool.c_str());
  if (slides.empty()) {
    std::printf("no deck could be read (%d unreadable)\n", unreadable);
    return;
  }
  std::vector<double> ms;
  for (const auto& s : slides) ms.push_back(s.ms);
  std::sort(ms.begin(), ms.end());
  const auto worst = std::max_element(slides.begin(), slides.end(), [](const Slide& a, const Slide& b) { return a.ms < b.ms; });
  double mean = 0;
  for (double v : ms) mean += v;
  mean /= ms.size();
  const auto at_least = std::count_if(ms.begin(), ms.end(), [](double v) { return v >= 100; });
  std::printf("decks read: %zu, unreadable: %d, slides: %zu\n", decks.size() - unreadable, unreadable, slides.size());
  std::printf("slides per second: %.1f (read, render, encode), %.1f (render alone)\n",
              slides.size() / (total_all / 1000), slides.size() / (total_render / 1000));
  const double p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
  std::printf("ms per slide: mean %.2f, median %.2f, p90 %.2f, max %.2f (%s); %zu slides at 100 ms or more\n", mean,
              ms[ms.size() / 2], p90, worst->ms, worst->name.c_str(), static_cast<std::size_t>(at_least));
  std::printf("share of the whole: read %.1f %%, render %.1f %% (pictures decoded %.1f %%, reduced %.1f %%), encode %.1f %%\n",
              100 * total_read / total_all, 100 * total_render / total_all, 100 * total_decode / total_all,
              100 * total_reduce / total_all, 100 * total_encode / total_all);
  std::printf("peak memory: %.1f MB (%s)\n", peak_kb / 1024.0, peak_deck.c_str());
  // Whole processes, start to exit.
  std::vector<double> one_slide;
  for (const auto& deck : one_slide_decks) one_slide.push_back(process_ms(tool, deck, out_root, {}));
  if (!one_slide.empty()) {
    std::printf("whole process, one-slide decks (%zu): median %.2f ms, max %.2f ms\n", one_slide.size(),
                median_of(one_slide), *std::max_element(one_slide.begin(), one_slide.end()));
  }
  if (!largest.empty()) {
    std::vector<double> single;
    const auto n = static_cast<int>(largest_count);
    for (int s : {1, n / 3 + 1, 2 * n / 3 + 1, n}) {
      single.push_back(process_ms(tool, largest, out_root, {"--slide", std::to_string(s)}));
    }
    std::printf("whole process, one slide of %s (slides 1, %d, %d, %d): median %.2f ms, max %.2f ms\n",
                largest.filename().c_str(), n / 3 + 1, 2 * n / 3 + 1, n, median_of(single),
                *std::max_element(single.begin(), single.end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path(RENDER_BENCH_CORPUS);
  if (!fs::is_directory(corpus)) {
    std::printf("no corpus at %s; nothing to measure\n", corpus.c_str());
    return 0;
  }
  std::vector<fs::path> decks;
  for (const auto& e : fs::directory_iterator(corpus)) {
    if (e.path().extension() == ".pptx") decks.push_back(e.path());
  }
  std::sort(decks.begin(), decks.end());
  const fs::path out_root = fs::temp_directory_path() / fmt_out_root();
  if (argc > 2) measure("before", argv[2], decks, out_root);
  measure(argc > 2 ? "after" : "this build", PELNOR_RENDER_TOOL, decks, out_root);
  fs::remove_all(out_root);
  return 0;
}

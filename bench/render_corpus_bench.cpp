// Whole-process figures of pelnor-render over the public decks at 1280 pixels, one process per
// deck: slides per second (read, render and encode; render alone), milliseconds per slide
// (mean, median, p90, max and which slide, each slide carrying its share of the deck's read),
// how many slides took 100 ms or more, the shares of read, render and encode in the whole, the
// time spent decoding and reducing pictures, and peak memory (the largest maximum resident
// set). Then whole processes timed from start to exit, wall clock and CPU time: the decks of
// one slide, and single slides of the largest deck (in bytes) drawn with --slide.
//
// Each deck runs three times and each whole process five times, and the least time counts: on
// a shared core, time taken by others only ever adds. Pin it to one core to get one-core
// figures: taskset -c 2 ./bench/render_corpus_bench
// Arguments, both optional: the corpus folder, and another pelnor-render (an older build) to
// time in the same run, its runs taking turns with this build's, for before-and-after figures
// under the same load.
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
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kDeckRuns = 3;
constexpr int kProcessRuns = 5;

// A folder of its own per process, so that two runs side by side do not share one.
std::string fmt_out_root() { return "render_corpus_bench-" + std::to_string(getpid()); }

struct Process {
  bool started = false;
  std::string out;
  long max_rss_kb = 0;
  double wall_ms = 0;
  double cpu_ms = 0;  // user and system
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
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  p.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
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

// What one tool gave over the corpus.
struct Figures {
  std::map<std::string, double> slide_ms;  // "deck slide N" -> least (read share + render + encode)
  double all = 0, render = 0, read = 0, encode = 0, decode = 0, reduce = 0;  // of each deck's quickest run
  long peak_kb = 0;
  std::string peak_deck;
  int unreadable = 0;
  std::vector<double> one_slide_wall, one_slide_cpu, single_wall, single_cpu;
};

// One run's figures of a deck: its slides and totals; false when the deck could not be read.
struct DeckRun {
  std::vector<std::pair<std::string, double>> slides;
  double all = 0, render = 0, read = 0, encode = 0, decode = 0, reduce = 0;
  double count = 0;
};

bool parse_run(const std::string& deck_name, const std::string& out, DeckRun& r) {
  static const std::regex read_line(R"(read ([0-9.]+) ms, (\d+) slides)");
  static const std::regex slide_line(R"(slide (\d+): render ([0-9.]+) ms, encode ([0-9.]+) ms)");
  static const std::regex picture_part(R"(decoded in ([0-9.]+) ms \(longest [0-9.]+ ms\), pictures reduced in ([0-9.]+) ms)");
  std::smatch m;
  if (!std::regex_search(out, m, read_line)) return false;
  const double read_ms = std::stod(m[1]);
  r.count = std::stod(m[2]);
  const double count = std::max(1.0, r.count);
  r.all = r.read = read_ms;
  for (std::sregex_iterator it(out.begin(), out.end(), slide_line), end; it != end; ++it) {
    const double render = std::stod((*it)[2]), encode = std::stod((*it)[3]);
    r.all += render + encode;
    r.render += render;
    r.encode += encode;
    // Older builds print no picture figures.
    const std::string rest = it->suffix().str().substr(0, it->suffix().str().find('\n'));
    std::smatch pm;
    if (std::regex_search(rest, pm, picture_part)) {
      r.decode += std::stod(pm[1]);
      r.reduce += std::stod(pm[2]);
    }
    r.slides.emplace_back(deck_name + " slide " + (*it)[1].str(), read_ms / count + render + encode);
  }
  return true;
}

void print(const std::string& label, const std::string& tool, const Figures& f, std::size_t decks,
           const std::string& largest, int largest_count) {
  std::printf("== %s: %s\n", label.c_str(), tool.c_str());
  if (f.slide_ms.empty()) {
    std::printf("no deck could be read (%d unreadable)\n", f.unreadable);
    return;
  }
  std::vector<double> ms;
  std::pair<std::string, double> worst{"", -1};
  for (const auto& [name, v] : f.slide_ms) {
    ms.push_back(v);
    if (v > worst.second) worst = {name, v};
  }
  std::sort(ms.begin(), ms.end());
  double mean = 0;
  for (double v : ms) mean += v;
  mean /= ms.size();
  const auto slow = std::count_if(ms.begin(), ms.end(), [](double v) { return v >= 100; });
  std::printf("decks read: %zu, unreadable: %d, slides: %zu\n", decks - f.unreadable, f.unreadable, ms.size());
  std::printf("slides per second: %.1f (read, render, encode), %.1f (render alone)\n", ms.size() / (f.all / 1000),
              ms.size() / (f.render / 1000));
  const double p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
  std::printf("ms per slide: mean %.2f, median %.2f, p90 %.2f, max %.2f (%s); %zu slides at 100 ms or more\n", mean,
              ms[ms.size() / 2], p90, worst.second, worst.first.c_str(), static_cast<std::size_t>(slow));
  std::printf("share of the whole: read %.1f %%, render %.1f %% (pictures decoded %.1f %%, reduced %.1f %%), encode %.1f %%\n",
              100 * f.read / f.all, 100 * f.render / f.all, 100 * f.decode / f.all, 100 * f.reduce / f.all,
              100 * f.encode / f.all);
  std::printf("peak memory: %.1f MB (%s)\n", f.peak_kb / 1024.0, f.peak_deck.c_str());
  if (!f.one_slide_wall.empty()) {
    std::printf("whole process, one-slide decks (%zu): wall median %.2f ms, max %.2f ms; CPU median %.2f ms\n",
                f.one_slide_wall.size(), median_of(f.one_slide_wall),
                *std::max_element(f.one_slide_wall.begin(), f.one_slide_wall.end()), median_of(f.one_slide_cpu));
  }
  if (!f.single_wall.empty()) {
    std::printf("whole process, one slide of %s (slides 1, %d, %d, %d): wall median %.2f ms, max %.2f ms; CPU median %.2f ms\n",
                largest.c_str(), largest_count / 3 + 1, 2 * largest_count / 3 + 1, largest_count,
                median_of(f.single_wall), *std::max_element(f.single_wall.begin(), f.single_wall.end()),
                median_of(f.single_cpu));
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
  std::vector<std::string> tools;
  if (argc > 2) tools.push_back(argv[2]);
  tools.push_back(PELNOR_RENDER_TOOL);
  std::vector<Figures> figures(tools.size());

  std::vector<fs::path> one_slide_decks;
  fs::path largest;
  std::uintmax_t largest_bytes = 0;
  int largest_count = 0;
  for (const auto& deck : decks) {
    const std::string name = deck.filename().string();
    for (std::size_t t = 0; t < tools.size(); ++t) {
      Figures& f = figures[t];
      std::optional<DeckRun> best;
      for (int r = 0; r < kDeckRuns; ++r) {
        const Process p = run(tools[t], deck, out_root);
        if (!p.started) {
          std::printf("cannot start %s\n", tools[t].c_str());
          return 1;
        }
        DeckRun got;
        if (!parse_run(name, p.out, got)) break;
        if (p.max_rss_kb > f.peak_kb) f.peak_kb = p.max_rss_kb, f.peak_deck = name;
        for (const auto& [slide, ms] : got.slides) {
          auto [it, fresh] = f.slide_ms.try_emplace(slide, ms);
          if (!fresh) it->second = std::min(it->second, ms);
        }
        if (!best || got.all < best->all) best = std::move(got);
      }
      if (!best) {
        ++f.unreadable;
        continue;
      }
      f.all += best->all, f.render += best->render, f.read += best->read, f.encode += best->encode;
      f.decode += best->decode, f.reduce += best->reduce;
      if (t + 1 == tools.size()) {
        if (best->count == 1) one_slide_decks.push_back(deck);
        if (const auto bytes = fs::file_size(deck); bytes > largest_bytes) {
          largest_bytes = bytes, largest = deck, largest_count = static_cast<int>(best->count);
        }
      }
    }
  }
  // Whole processes, start to exit, the tools taking turns; the least of five counts.
  const auto whole = [&](const fs::path& deck, const std::vector<std::string>& extra, bool single) {
    std::vector<double> wall(tools.size(), std::numeric_limits<double>::max()), cpu = wall;
    for (int r = 0; r < kProcessRuns; ++r) {
      for (std::size_t t = 0; t < tools.size(); ++t) {
        const Process p = run(tools[t], deck, out_root, extra);
        wall[t] = std::min(wall[t], p.wall_ms);
        cpu[t] = std::min(cpu[t], p.cpu_ms);
      }
    }
    for (std::size_t t = 0; t < tools.size(); ++t) {
      (single ? figures[t].single_wall : figures[t].one_slide_wall).push_back(wall[t]);
      (single ? figures[t].single_cpu : figures[t].one_slide_cpu).push_back(cpu[t]);
    }
  };
  for (const auto& deck : one_slide_decks) whole(deck, {}, false);
  if (!largest.empty()) {
    for (int s : {1, largest_count / 3 + 1, 2 * largest_count / 3 + 1, largest_count}) {
      whole(largest, {"--slide", std::to_string(s)}, true);
    }
  }
  fs::remove_all(out_root);
  for (std::size_t t = 0; t < tools.size(); ++t) {
    const std::string label = tools.size() == 1 ? "this build" : t == 0 ? "before" : "after";
    print(label, tools[t], figures[t], decks.size(), largest.filename().string(), largest_count);
  }
  return 0;
}

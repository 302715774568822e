// What judging the colour of a deck's data labels that state none costs against drawing the
// same labels in a stated colour, by kind and number of labelled points (100, 1,600, 25,000 and
// 100,000), side by side: the processor time of drawing the chart and the peak memory of the
// whole process. Each case runs in processes of its own (this program run again on one case),
// so that one case's peak is not another's. Pin it: taskset -c 2 ./bench/chart_label_cost_bench
// Arguments: the kinds to run (by name; all when none), "--sizes=100,1600" to choose the sizes,
// "--rounds=3" how many drawings of each case the best is taken of. "--colors KIND POINTS" prints a
// digest of the colours the chart's texts were drawn in, judged, for comparing two builds.
#include <charconv>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/model/presentation.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"

using namespace quarvelin;

namespace {

struct Kind {
  const char* name;
  model::ChartKind kind;
  // The series' own kinds on a combination; one series of the chart's kind elsewhere.
  std::vector<model::ChartKind> series;
};

const std::vector<Kind>& kinds() {
  using namespace model::chart_kind;
  static const std::vector<Kind> all = {
      {"columns", kClusteredColumn, {kNone}},      {"stacked-columns", kStackedColumn, {kNone, kNone}},
      {"bars", kClusteredBar, {kNone}},            {"lines", kLineMarkers, {kNone}},
      {"scatter", kScatter, {kNone}},              {"areas", kStackedArea, {kNone, kNone}},
      {"combo", kCombo, {kClusteredColumn, kLineMarkers}},
      {"pie", kPie, {kNone}},                      {"doughnut", kDoughnut, {kNone}},
      {"bubbles", kBubble, {kNone}},               {"radar", kFilledRadar, {kNone}},
  };
  return all;
}

// A deck's chart of `points` labelled points in all, shared among its series; their labels
// state a colour or not.
model::Chart labelled_chart(const Kind& k, int points, bool stated) {
  model::Chart c = model::chart_new_default();
  c.kind = k.kind;
  c.from_deck = true;
  c.data_labels = true;
  c.vary_colors = k.kind == model::chart_kind::kPie || k.kind == model::chart_kind::kDoughnut;
  const int series = static_cast<int>(k.series.size()), n = points / series;
  for (int i = 0; i < n; ++i) c.categories.push_back("C" + std::to_string(i));
  for (int j = 0; j < series; ++j) {
    model::ChartSeries s;
    s.name = "Series " + std::to_string(j);
    s.kind = k.series[static_cast<std::size_t>(j)];
    for (int i = 0; i < n; ++i) {
      s.values.push_back(1 + (i * 7 + j * 3) % 9);
      if (model::chart_kind_is_scatter_like(k.kind)) s.x_values.push_back(i);
      if (k.kind == model::chart_kind::kBubble) s.bubble_sizes.push_back(1 + i % 4);
    }
    if (stated) s.label_color = model::Color::srgb(model::rgba(0x40, 0x40, 0x40));
    c.series.push_back(std::move(s));
  }
  return c;
}

double thread_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

model::ColorContext bench_colors() {
  model::ColorContext colors;
  colors.scheme = model::theme_default().color_scheme;
  return colors;
}

// The processor milliseconds of drawing the chart once on a 1440 x 810 canvas.
double draw_ms(const model::Chart& chart) {
  static const model::ColorContext colors = bench_colors();
  render::RenderCanvas canvas(1440, 810);
  const double start = thread_ms();
  render::render_chart_frame(canvas, colors, chart, render::Affine{2, 0, 0, 2, 0, 0}, 720, 405);
  return thread_ms() - start;
}

// One case, in this process: prints the processor milliseconds of drawing it, the best of
// `rounds` drawings after one of a small chart of its kind (which loads the fonts).
int run_case(const Kind& k, int points, bool stated, int rounds) {
  const model::Chart chart = labelled_chart(k, points, stated);
  draw_ms(labelled_chart(k, 100, stated));
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) best = std::min(best, draw_ms(chart));
  std::printf("%.3f\n", best);
  return 0;
}

// The colours of the chart's texts, in drawing order, as one digest (FNV-1a) and their count.
int print_colors(const Kind& k, int points) {
  const model::Chart chart = labelled_chart(k, points, false);
  const model::ColorContext colors = bench_colors();
  render::RenderCanvas canvas(1440, 810);
  render::ChartLayout layout;
  render::render_chart_frame(canvas, colors, chart, render::Affine{2, 0, 0, 2, 0, 0}, 720, 405, layout);
  std::uint64_t digest = 14695981039346656037ull;
  std::size_t texts = 0;
  for (const render::ChartLayoutBox& box : layout.boxes) {
    if (!box.color) continue;
    ++texts;
    for (int shift = 0; shift < 32; shift += 8) digest = (digest ^ ((*box.color >> shift) & 0xFFu)) * 1099511628211ull;
  }
  std::printf("%s %d: %zu texts, %016llx\n", k.name, points, texts, static_cast<unsigned long long>(digest));
  return 0;
}

// The judged and the stated chart drawn in turn in this process, the best of `rounds` of each
// after a small one of each: prints both processor times, so that their ratio is taken under
// one pace of the machine.
int run_pair(const Kind& k, int points, int rounds) {
  const model::Chart judged = labelled_chart(k, points, false), stated = labelled_chart(k, points, true);
  draw_ms(labelled_chart(k, 100, false));
  draw_ms(labelled_chart(k, 100, true));
  double best[2] = {1e300, 1e300};
  for (int round = 0; round < rounds; ++round) {
    best[0] = std::min(best[0], draw_ms(judged));
    best[1] = std::min(best[1], draw_ms(stated));
  }
  std::printf("%.3f %.3f\n", best[0], best[1]);
  return 0;
}

struct Figures {
  double draw_ms = 0;  // drawing the chart, processor time
  double peak_mb = 0;  // the whole process
  bool ok = false;
};

// This program run on one case (`how`: "judged", "stated" or "pair"); what it printed, and its
// peak memory.
Figures run_child(const char* self, const Kind& k, int points, const char* how, int rounds, double* second = nullptr) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    const std::string n = std::to_string(points), r = std::to_string(rounds);
    execl(self, self, "--case", k.name, n.c_str(), how, r.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[256];
  for (ssize_t got; (got = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(got));
  close(fd[0]);
  int status = 0;
  rusage use{};
  if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  Figures f;
  const char* end = out.data() + out.size();
  const char* rest = std::from_chars(out.data(), end, f.draw_ms).ptr;
  while (rest < end && (*rest == ' ' || *rest == '\n')) ++rest;
  if (second != nullptr) std::from_chars(rest, end, *second);
  f.peak_mb = static_cast<double>(use.ru_maxrss) / 1024.0;
  f.ok = true;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string_view(argv[1]) == "--case") {
    const int rounds = std::max(1, std::atoi(argv[5]));
    for (const Kind& k : kinds()) {
      if (std::string_view(argv[2]) != k.name) continue;
      if (std::string_view(argv[4]) == "pair") return run_pair(k, std::atoi(argv[3]), rounds);
      return run_case(k, std::atoi(argv[3]), std::string_view(argv[4]) == "stated", rounds);
    }
    return 2;
  }
  if (argc == 4 && std::string_view(argv[1]) == "--colors") {
    for (const Kind& k : kinds())
      if (std::string_view(argv[2]) == k.name) return print_colors(k, std::atoi(argv[3]));
    return 2;
  }
  std::vector<int> sizes = {100, 1600, 25000, 100000};
  std::vector<std::string> chosen;
  int rounds = 3;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg.starts_with("--rounds=")) {
      rounds = std::max(1, std::atoi(argv[a] + 9));
    } else if (arg.starts_with("--sizes=")) {
      sizes.clear();
      for (const char* p = argv[a] + 8; *p;) {
        char* end = nullptr;
        sizes.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    } else {
      chosen.emplace_back(arg);
    }
  }
  // Each case's peak memory in a process of its own, judged and stated; their processor times
  // in one more, drawn in turn so that a loaded machine's pace falls on both: the best of
  // `rounds` drawings (at least 10 under 25,000 points) after a small one of the kind, which
  // loads the fonts.
  std::printf("%-16s %7s | %10s %10s %6s | %9s %9s %6s\n", "kind", "points", "judged ms", "stated ms", "ratio",
              "judged MB", "stated MB", "ratio");
  for (const Kind& k : kinds()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), k.name) == chosen.end()) continue;
    for (const int n : sizes) {
      Figures best[2];
      best[0] = run_child(argv[0], k, n, "judged", 1);
      best[1] = run_child(argv[0], k, n, "stated", 1);
      double stated_ms = 0;
      const Figures pair = run_child(argv[0], k, n, "pair", n < 25000 ? std::max(rounds, 10) : rounds, &stated_ms);
      best[0].ok = best[0].ok && pair.ok;
      best[0].draw_ms = pair.draw_ms, best[1].draw_ms = stated_ms;
      if (!best[0].ok || !best[1].ok) {
        std::printf("%-16s %7d | failed\n", k.name, n);
        continue;
      }
      std::printf("%-16s %7d | %10.1f %10.1f %6.2f | %9.1f %9.1f %6.2f\n", k.name, n, best[0].draw_ms, best[1].draw_ms,
                  best[0].draw_ms / best[1].draw_ms, best[0].peak_mb, best[1].peak_mb, best[0].peak_mb / best[1].peak_mb);
      std::fflush(stdout);
    }
  }
  return 0;
}

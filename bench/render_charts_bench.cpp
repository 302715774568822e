// Chart drawing figures (milliseconds, no assertions): each chart of the public chart decks drawn
// alone at 2 pixels per point (mean, max and which), then large charts built in code: 12 series
// x 1,000 categories with labels, a 100,000-point line, a 2,000-leaf treemap and a three-level
// sunburst; and one labelled column chart drawn plainly, with its layout report and as an SVG.
// Fonts come from WINDIR as in the renderer; point it at the fixture tree for figures
// that do not depend on the machine. Pin it: taskset -c 2 ./bench/render_charts_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/chart/chart.h"
#include "slide-editor/render/chart/chart_layout.h"
#include "slide-editor/render/tools/render_deck.h"

namespace fs = std::filesystem;
using namespace quarvelin;

namespace {

// Uses a steady clock, so a change of the system time during a run cannot distort the figure.
double time_ms(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The canvas is created outside the timed call, so its allocation is not counted. A 720 x 405
// chart gets 1440 x 810 pixels. The clamp comes before the cast because converting a negative or
// oversized double to an unsigned integer is undefined. The transform stays at 2 even when the
// clamp applies, so a frame over 8,000 points wide extends beyond its canvas.
double draw_ms(const model::ColorContext& colors, const model::Chart& chart, double w, double h) {
  render::RenderCanvas canvas(static_cast<std::uint32_t>(std::clamp(w * 2, 1.0, 16000.0)),
                              static_cast<std::uint32_t>(std::clamp(h * 2, 1.0, 16000.0)));
  return time_ms([&] { render::render_chart_frame(canvas, colors, chart, render::Affine{2, 0, 0, 2, 0, 0}, w, h); });
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path(CHART_BENCH_CORPUS);
  const char* decks[] = {"bar-chart", "line-chart", "radar-chart", "chart-picture-bg", "chart-slide-bg",
                         "aascu.org_workarea_downloadasset.aspx_id=5864"};
  std::vector<std::pair<std::string, double>> times;
  for (const char* name : decks) {
    const fs::path path = corpus / (std::string(name) + ".pptx");
    std::ifstream in(path, std::ios::binary);
    // A deck that cannot be opened or parsed is passed over, so the corpus figures cover just the
    // decks that loaded.
    if (!in) continue;
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    // The span only views `bytes`, which is why the string is a named local that lives until this
    // deck is finished.
    auto deck = render::package_deck_reader()(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!deck) continue;
    for (std::size_t i = 0; i < deck->slides.size(); ++i) {
      // Colours are resolved per slide, so the context is built again for each one and shared by
      // the charts on it.
      const auto ctx = model::color_context_for_slide(*deck, *deck->slides[i]);
      if (!ctx) continue;
      for (const auto& shape : deck->slides[i]->shapes) {
        const auto* chart = std::get_if<model::ChartShape>(&shape.kind);
        // Only entries of the slide's own shape list are looked at; the loop does not descend into
        // a shape that holds others.
        if (chart == nullptr) continue;
        const model::Xfrm f = model::shape_effective_xfrm(*ctx, shape);
        times.emplace_back(std::string(name) + " slide " + std::to_string(i + 1), draw_ms(*ctx, *chart->chart, f.cx, f.cy));
      }
    }
  }
  // Must come before the mean and `times.front()`, both of which need at least one entry. The
  // built charts below run either way.
  if (times.empty()) {
    std::printf("no chart decks at %s\n", corpus.c_str());
  } else {
    double sum = 0;
    auto worst = times.front();
    for (const auto& t : times) {
      sum += t.second;
      // The strict comparison keeps the earlier chart when two tie.
      if (t.second > worst.second) worst = t;
    }
    std::printf("%zu corpus charts: mean %.2f ms, max %.2f ms (%s)\n", times.size(), sum / times.size(), worst.second,
                worst.first.c_str());
  }

  // The charts built below belong to no deck, so they take their colours from the default theme's
  // scheme.
  model::ColorContext colors;
  colors.scheme = model::theme_default().color_scheme;
  {
    model::Chart c = model::chart_new_default();
    c.data_labels = true;
    for (int k = 0; k < 1000; ++k) c.categories.push_back("C" + std::to_string(k));
    for (int j = 0; j < 12; ++j) {
      model::ChartSeries s;
      s.name = "Series " + std::to_string(j);
      // 7 shares no factor with 100, so each run of 100 categories takes every value from 0 to 99
      // once, and 13 shifts each series against the last. Series 1 at category 14 gives (98 + 13)
      // % 100 = 11.
      for (int k = 0; k < 1000; ++k) s.values.push_back((k * 7 + j * 13) % 100);
      c.series.push_back(std::move(s));
    }
    std::printf("12 series x 1,000 categories with labels: %.1f ms\n", draw_ms(colors, c, 720, 405));
  }
  {
    model::Chart c = model::chart_new_default();
    c.kind = model::chart_kind::kLine;
    model::ChartSeries s;
    // A sawtooth, so that neighbouring points differ: point 27 is 999 and point 28 falls to 36.
    // The largest product, 99,999 * 37 = 3,699,963, fits an int.
    for (int k = 0; k < 100000; ++k) s.values.push_back((k * 37) % 1000);
    c.series.push_back(std::move(s));
    std::printf("100,000-point line: %.1f ms\n", draw_ms(colors, c, 720, 405));
  }
  {
    model::Chart c = model::chart_new_default();
    c.kind = model::chart_kind::kTreemap;
    model::ChartSeries s;
    for (int k = 0; k < 2000; ++k) {
      // The 1 keeps each leaf above zero; sizes run from 1 to 50.
      s.values.push_back(1 + k % 50);
      c.categories.push_back("Leaf " + std::to_string(k));
    }
    c.series.push_back(std::move(s));
    std::printf("2,000-leaf treemap: %.1f ms\n", draw_ms(colors, c, 720, 405));
  }
  {
    model::Chart c = model::chart_new_default();
    c.kind = model::chart_kind::kSunburst;
    model::ChartSeries s;
    std::vector<std::string> middle, top;
    for (int k = 0; k < 200; ++k) {
      s.values.push_back(1 + k % 9);
      c.categories.push_back("Leaf " + std::to_string(k));
      // Integer division nests the levels: 20 groups of 10 leaves, and 4 regions of 5 groups. Leaf
      // 57 falls in Group 5 and Region 1.
      middle.push_back("Group " + std::to_string(k / 10));
      top.push_back("Region " + std::to_string(k / 50));
    }
    c.series.push_back(std::move(s));
    // Levels go from the one next to the leaves outwards. Each holds one name per leaf, repeated
    // through its group, so both must stay as long as `categories`.
    c.category_levels = {middle, top};
    std::printf("three-level sunburst (200 leaves): %.1f ms\n", draw_ms(colors, c, 720, 405));
  }
  {
    // What the layout report and the SVG canvas cost over a plain drawing (best of 5 each).
    model::Chart c = model::chart_new_default();
    c.data_labels = true;
    c.title = "Quarterly sales by region";
    c.legend_position = "b";
    for (int k = 0; k < 40; ++k) c.categories.push_back("Region " + std::to_string(k));
    for (int j = 0; j < 4; ++j) {
      model::ChartSeries s;
      s.name = "Series " + std::to_string(j);
      for (int k = 0; k < 40; ++k) s.values.push_back((k * 7 + j * 13) % 100);
      c.series.push_back(std::move(s));
    }
    const render::Affine T{2, 0, 0, 2, 0, 0};
    // Starts far above any real time, so the first round always replaces it.
    double plain = 1e300, reported = 1e300, svg = 1e300;
    std::size_t boxes = 0, svg_bytes = 0;
    for (int round = 0; round < 5; ++round) {
      // Both bitmap canvases are new in each round, so no drawing lands on an earlier one, and
      // they are made before the clock starts.
      render::RenderCanvas a(1440, 810), b(1440, 810);
      plain = std::min(plain, time_ms([&] { render::render_chart_frame(a, colors, c, T, 720, 405); }));
      // Declared inside the loop so that the box count is that of one drawing and cannot add up
      // over rounds.
      render::ChartLayout layout;
      reported = std::min(reported, time_ms([&] { render::render_chart_frame(b, colors, c, T, 720, 405, layout); }));
      boxes = layout.boxes.size();
      // Unlike the two bitmap timings, this one includes creating the canvas and producing the
      // final text, since finish_svg runs inside the timed call.
      svg = std::min(svg, time_ms([&] {
                       render::RenderCanvas v(render::SvgDocument{}, 1440, 810);
                       render::render_chart_frame(v, colors, c, T, 720, 405);
                       svg_bytes = v.finish_svg().size();
                     }));
    }
    std::printf("4 x 40 labelled columns: %.1f ms, with its layout report %.1f ms (%zu boxes), as SVG %.1f ms (%zu bytes)\n",
                plain, reported, boxes, svg, svg_bytes);
  }
  {
    // A deck's labels that state no colour are judged over all they cover: the cost of that
    // against the same charts with their colour stated, by kind and number of points (best of 3,
    // processor time of this thread).
    const auto cpu_ms = [](const std::function<void()>& f) {
      timespec a{}, b{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
      f();
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
      // The nanosecond difference may be negative and the seconds make up for it: from 1.9 s to
      // 2.1 s is 1000 - 800 = 200 ms.
      return 1e3 * static_cast<double>(b.tv_sec - a.tv_sec) + 1e-6 * static_cast<double>(b.tv_nsec - a.tv_nsec);
    };
    const struct Kind {
      const char* name;
      model::ChartKind kind;
      int series;
    } kinds[] = {{"stacked area", model::chart_kind::kStackedArea, 2},
                 {"doughnut", model::chart_kind::kDoughnut, 1},
                 {"pie", model::chart_kind::kPie, 1},
                 {"columns", model::chart_kind::kClusteredColumn, 1}};
    for (const Kind& k : kinds) {
      for (const int n : {4, 100, 400, 1600}) {
        // Indexed by `stated`: slot 0 holds the judged time, slot 1 the stated one. The printed
        // ratio depends on that order, and above 1 it means judging took longer.
        double ms[2] = {1e300, 1e300};
        for (const bool stated : {false, true}) {
          model::Chart c = model::chart_new_default();
          c.kind = k.kind;
          c.from_deck = true;
          c.data_labels = true;
          c.vary_colors = k.kind == model::chart_kind::kPie || k.kind == model::chart_kind::kDoughnut;
          for (int i = 0; i < n; ++i) c.categories.push_back("C" + std::to_string(i));
          for (int j = 0; j < k.series; ++j) {
            model::ChartSeries s;
            s.name = "Series " + std::to_string(j);
            // Values run from 1 to 9, so no slice or column is empty.
            for (int i = 0; i < n; ++i) s.values.push_back(1 + (i * 7 + j * 3) % 9);
            // The one difference between the two charts compared. Anything else made to depend on
            // `stated` would end up in the ratio.
            if (stated) s.label_color = model::Color::srgb(model::rgba(0x40, 0x40, 0x40));
            c.series.push_back(std::move(s));
          }
          for (int round = 0; round < 3; ++round) {
            // A new canvas per round, outside the timed call, so that labels are judged against
            // this drawing and not over the remains of the last.
            render::RenderCanvas canvas(1440, 810);
            ms[stated] = std::min(ms[stated], cpu_ms([&] {
              render::render_chart_frame(canvas, colors, c, render::Affine{2, 0, 0, 2, 0, 0}, 720, 405);
            }));
          }
        }
        // Points are counted over all series, so the two-series stacked area prints 8, 200, 800
        // and 3200 where the other kinds print 4, 100, 400 and 1600.
        std::printf("labelled %s, %d points: judged %.1f ms, stated %.1f ms (%.2fx)\n", k.name, n * k.series, ms[0],
                    ms[1], ms[0] / ms[1]);
      }
    }
  }
  return 0;
}

// A Hub left running: an in-process Hub on the headless shell with the built-in chart page opens
// 1,000 chart windows, runs an hour of 2-second status ticks on a fake clock, then runs in real
// time (the clock moved along with it) with an edit and a look (a title changed, then the chart
// exported as a picture) every few seconds, and finally closes every chart. It prints the
// resident memory at each step. Run by hand:
//
//   soak_bench [--charts N] [--fake-minutes M] [--real-seconds S] [--every S]
//
// (defaults 1000, 60, 600 and 5).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/chart_ops.h"
#include "app/hub_runtime.h"
#include "app_entry.h"
#include "base/test/fake_clock.h"
#include "bridge/probe_sources.h"
#include "desktop/heap_trim.h"
#include "desktop/hub_status.h"
#include "pages/chart_document.h"
#include "pages/chart_page.h"
#include "platform/chrome_policy_store.h"
#include "platform/processes.h"
#include "run_pumping.h"
#include "testing/temp_home.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace {

using namespace pelnor;
using base::json::Json;
using namespace std::chrono_literals;

struct Options {
  int charts = 1000;
  int fake_minutes = 60;
  int real_seconds = 600;
  int every = 5;
};

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const int value = std::atoi(argv[++i]);
    if (value < 0) return std::nullopt;
    if (arg == "--charts") o.charts = value;
    else if (arg == "--fake-minutes") o.fake_minutes = value;
    else if (arg == "--real-seconds") o.real_seconds = value;
    else if (arg == "--every") o.every = value > 0 ? value : 1;
    else return std::nullopt;
  }
  return o;
}

double rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void report(const std::string& what) {
  std::printf("%-46s rss %8.1f MB\n", what.c_str(), rss_mb());
  std::fflush(stdout);
}

// A small chart of the kind an assistant makes: three series of a year's quarters.
Json chart_document(int n) {
  Json spec{{"type", "clusteredBar"},
            {"title", "Quarterly revenue " + std::to_string(n)},
            {"categories", Json::array({"Q1", "Q2", "Q3", "Q4"})},
            {"series", Json::array()}};
  for (int s = 0; s < 3; ++s) {
    Json values = Json::array();
    for (int q = 0; q < 4; ++q) values.push_back(10 + (n * 7 + s * 5 + q * 3) % 17);
    spec["series"].push_back(Json{{"name", "Region " + std::to_string(s + 1)}, {"values", std::move(values)}});
  }
  Json document = nullptr;
  (void)pages::chart_document_apply(document, "create", spec);
  return document;
}

struct Soak {
  pelnor::testing::TempHome home;
  base::FakeClock clock;
  app::HubRuntime runtime{clock};
  app::ScopedHubRuntime scoped{runtime};
  std::optional<platform::App> app;
  std::shared_ptr<pages::ChartPage> page;
  std::vector<std::string> charts;

  bool start() {
    home.env().unset("HALVESTROM_SILENT_BOOT");
    home.env().set("XDG_CONFIG_HOME", (home.home() / "config").string());
    // The browser and add-in probes of every tick see an empty machine.
    bridge::probe_sources_set({std::make_shared<platform::FakeProcessTable>(),
                               platform::managed_folder_policy_store(home.home() / "chrome-policies"), nullptr});
    const std::vector<std::string> args{"pelnor", "--silent-boot"};
    auto built = hub_build(args);
    if (!built) {
      std::fprintf(stderr, "soak_bench: %s\n", built.error().c_str());
      return false;
    }
    app.emplace(std::move(*built));
    if (!app->start([](platform::AppHandle& h, const platform::RunEvent& e) { app_run_event_handler(h, e); })) return false;
    app->pump();
    page = pages::ChartPage::attach(app->handle());
    return true;
  }
  ~Soak() {
    page.reset();
    runtime.stop();
    app.reset();
    bridge::probe_sources_set({});
  }

  std::uint64_t ticks() const {
    auto lifecycle = app->handle().try_state<desktop::LifecycleState>();
    return lifecycle ? lifecycle->status_ticks.load() : 0;
  }
  void turn(std::chrono::milliseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) app->pump(5ms);
  }
  // One status tick: the clock moves 2 s once the ticker waits, then the tick runs.
  bool tick() {
    const std::uint64_t before = ticks();
    for (int tries = 0; tries < 5; ++tries) {
      (void)clock.wait_for_waiters(1, 1000ms);
      clock.advance(2s);
      const auto until = std::chrono::steady_clock::now() + 1s;
      while (std::chrono::steady_clock::now() < until) {
        if (ticks() != before) return true;
        app->pump(1ms);
      }
    }
    return false;
  }

  template <class T>
  T run(base::Task<T> task) {
    return bench_hub::run_pumping(runtime.async(), *app, std::move(task));
  }

  // A title changed, then the chart looked at as a picture.
  bool edit_and_look(int round) {
    const std::string& label = charts[static_cast<std::size_t>(round) % charts.size()];
    auto edited = run(api::chart_window_op_send(app->handle(), label, "edit",
                                                Json{{"title", "Revenue, round " + std::to_string(round)}}));
    if (!edited || !edited->ok) return false;
    const std::string path = (home.home() / "look.png").string();
    auto looked = run(api::chart_window_png_export(app->handle(), label, path, 1.0, std::nullopt, std::nullopt));
    return looked.has_value() && looked->png_path.has_value();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: soak_bench [--charts N] [--fake-minutes M] [--real-seconds S] [--every S]\n");
    return 2;
  }
  Soak soak;
  if (!soak.start()) return 1;
  report("started");
  const double started = rss_mb();

  for (int i = 0; i < options->charts; ++i) {
    auto label = windows::chart_window_open(soak.app->handle(),
                                            windows::chart_boot_payload_for_picture(chart_document(i), std::nullopt),
                                            true, false);
    if (!label) {
      std::fprintf(stderr, "soak_bench: chart %d: %s\n", i, label.error().c_str());
      return 1;
    }
    soak.charts.push_back(*label);
    soak.app->pump();
    if ((i + 1) % 100 == 0) report(std::to_string(i + 1) + " charts open");
  }
  soak.turn(500ms);
  report(std::to_string(options->charts) + " charts open, settled");
  const double opened = rss_mb();

  // An hour of status ticks on the fake clock.
  const int fake_ticks = options->fake_minutes * 30;
  for (int t = 1; t <= fake_ticks; ++t) {
    if (!soak.tick()) {
      std::fprintf(stderr, "soak_bench: status tick %d did not come\n", t);
      return 1;
    }
    if (t % 300 == 0) report(std::to_string(t) + " status ticks (" + std::to_string(t / 30) + " min, fake clock)");
  }
  const double after_ticks = rss_mb();

  // Real time, the clock moved along: an edit and a look every few seconds.
  const auto begin = std::chrono::steady_clock::now();
  int round = 0, failed = 0;
  for (int second = 1; second <= options->real_seconds; ++second) {
    soak.clock.advance(1s);
    if (second % options->every == 0 && !soak.edit_and_look(round++)) ++failed;
    const auto due = begin + std::chrono::seconds(second);
    while (std::chrono::steady_clock::now() < due) soak.app->pump(5ms);
    if (second % 60 == 0) report(std::to_string(second) + " s real time, " + std::to_string(round) + " edits and looks");
  }
  const double after_real = rss_mb();

  for (const std::string& label : soak.charts) (void)windows::chart_window_force_close(soak.app->handle(), label);
  soak.charts.clear();
  const std::uint64_t trims = desktop::heap_trims_done();
  for (int i = 0; i < 100 && desktop::heap_trims_done() == trims; ++i) {
    soak.clock.advance(desktop::kHeapTrimQuiet);
    soak.turn(50ms);
  }
  soak.turn(500ms);
  report("every chart closed");

  std::printf("\nstarted %.1f MB; %d charts open %.1f MB; after %d min of ticks %+.1f MB; after %d s real time "
              "%+.1f MB (%d edits and looks, %d failed); closed %.1f MB (%+.1f MB from start)\n",
              started, options->charts, opened, options->fake_minutes, after_ticks - opened, options->real_seconds,
              after_real - after_ticks, round, failed, rss_mb(), rss_mb() - started);
  return failed == 0 ? 0 : 1;
}

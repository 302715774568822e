// A Google Slides commit of 50 slide edits and 5 charts into a 10-slide deck, against the
// loopback fakes of Google and of the picture bucket at zero latency, on a Hub on the headless
// shell: whole with the fake chart page rendering the 5 inserted charts, whole with 5 picture
// files in their place (no renderer), and the 5 renders alone. Each iteration starts from the
// same deck.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/hub_runtime.h"
#include "app_entry.h"
#include "google/google_tokens.h"
#include "google/targets/commit.h"
#include "google/targets/placement.h"
#include "run_pumping.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/temp_home.h"

namespace {

using namespace pelnor;
using namespace pelnor::google::targets;
using base::json::Json;

// Times commits to a small fake Slides deck and, separately, the chart rendering inside them. The
// benchmarks share one Bench, created on first use, which signs in, starts the application and
// writes the picture file. Each commit first puts the starting deck back, then runs the commit
// task on the shared runtime while the application is pumped. The Bench has to be destroyed in
// main, after the last benchmark and before the process starts to tear down its statics.
constexpr int kSlides = 10;
// Counts both kinds of edit: 45 text boxes and 5 charts or pictures.
constexpr int kEdits = 50;
constexpr int kCharts = 5;
const char* const kDeck = "bench-commit-deck-0123456789";

Json deck_json() {
  Json slides = Json::array();
  for (int s = 1; s <= kSlides; ++s) slides.push_back(Json{{"objectId", "s" + std::to_string(s)}, {"pageElements", Json::array()}});
  return Json{{"presentationId", kDeck},
              {"revisionId", "rev-1"},
              {"layouts", Json::array({Json{{"objectId", "layout-blank"}, {"layoutProperties", Json{{"name", "BLANK"}}}}})},
              {"slides", std::move(slides)}};
}

// Members are built in the order written: the fake before the Google fake that refers to it, and
// the runtime before the scope that refers to it.
struct Bench {
  pelnor::testing::TempHome home;
  pelnor::testing::FakeAccountService fake;
  pelnor::testing::FakeGoogle google{fake};
  app::HubRuntime runtime;
  app::ScopedHubRuntime scoped{runtime};
  std::optional<platform::App> app;
  std::shared_ptr<pelnor::testing::FakeChartPage> page;
  std::string picture_path;

  Bench() {
    pelnor::testing::sign_in_to(home, fake);
    // Set before hub_build below, so the application is built with the fake's address already in
    // place.
    home.env().set("HALVESTROM_TEST_GOOGLE_URL", fake.base_url());
    google::google_access_state_reset();
    google.grant(kDeck);
    const std::vector<std::string> args{"pelnor", "--silent-boot"};
    app.emplace(std::move(*hub_build(args)));
    (void)app->start([](platform::AppHandle& h, const platform::RunEvent& e) { app_run_event_handler(h, e); });
    app->pump();
    // Needs the handle of a running application, so it comes after the start and the first pump.
    page = pelnor::testing::FakeChartPage::attach(app->handle());
    picture_path = (home.home() / "picture.png").string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a commit reads it.
    std::ofstream(picture_path, std::ios::binary) << pelnor::testing::fake_chart_png(std::nullopt);
  }
  ~Bench() {
    // The page goes first, while the application it is attached to still exists; the runtime stops
    // before the application is destroyed.
    page.reset();
    runtime.stop();
    app.reset();
  }

  // 50 text boxes over the slides, then 5 charts (or pictures) on the first 5 slides.
  std::vector<Json> edits(bool charts) const {
    std::vector<Json> out;
    for (int i = 0; i < kEdits - kCharts; ++i) {
      // Slide numbers start at 1 and wrap after 10: i = 0 and i = 10 both go to slide 1. The 45
      // boxes leave five on slides 1 to 5 and four on slides 6 to 10.
      out.push_back(Json{{"slide", 1 + i % kSlides},
                         {"ops", Json::array({Json{{"op", "add_text_box"}, {"text", "Note " + std::to_string(i)},
                                                   {"x", 10}, {"y", 10 + i}, {"width", 200}, {"height", 40}}})}});
    }
    for (int i = 0; i < kCharts; ++i) {
      Json op = charts ? Json{{"op", "insert_chart"}, {"chart_data", Json{{"chartType", "bar"}, {"title", "C" + std::to_string(i)}}}}
                       : Json{{"op", "add_picture"}, {"path", picture_path}};
      // Charts and pictures get the same frame, so the two commits differ only in where the image
      // comes from.
      op.update(Json{{"x", 300}, {"y", 100}, {"width", 320}, {"height", 180}});
      out.push_back(Json{{"slide", 1 + i}, {"ops", Json::array({std::move(op)})}});
    }
    return out;
  }

  bool commit(bool charts) {
    // Replaces what the previous commit wrote; without it the deck would grow with each iteration.
    // This reset is part of the measured time.
    google.put_presentation(kDeck, deck_json());
    GslidesCommitRequest request;
    request.target = kDeck;
    request.slide_edits = edits(charts);
    auto reply = run(gslides_commit(app->handle(), std::move(request)));
    return reply && reply->at("written") == true;
  }

  template <class T>
  T run(base::Task<T> task) {
    return bench_hub::run_pumping(runtime.async(), *app, std::move(task));
  }
};

// A holder that main can empty, which a plain static Bench would not allow.
std::unique_ptr<Bench>& bench_holder() {
  static std::unique_ptr<Bench> b;
  return b;
}
Bench& bench() {
  if (!bench_holder()) bench_holder() = std::make_unique<Bench>();
  return *bench_holder();
}

void BM_GslidesCommit50Edits5Charts(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state)
    if (!b.commit(true)) state.SkipWithError("the commit failed");
}
BENCHMARK(BM_GslidesCommit50Edits5Charts)->Unit(benchmark::kMillisecond);

void BM_GslidesCommit50Edits5Pictures(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state)
    if (!b.commit(false)) state.SkipWithError("the commit failed");
}
BENCHMARK(BM_GslidesCommit50Edits5Pictures)->Unit(benchmark::kMillisecond);

// The render phase of the chart commit alone: five placements prepared in a dry run.
void BM_GslidesCommitRender5Charts(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    SlidesCommitRun run(b.app->handle());
    run.dry_run = true;
    run.presentation_id = kDeck;
    PreparedSlideEdit edit;
    for (int i = 0; i < kCharts; ++i) {
      google::deck::GslidesPendingImage placement;
      placement.kind = google::deck::GslidesPendingImage::Kind::chart;
      placement.chart_data = Json{{"chartType", "bar"}, {"title", "C" + std::to_string(i)}};
      placement.slide_object_id = "s1";
      placement.object_id = "chart" + std::to_string(i);
      // The same 320 by 180 as in edits(), scaled to 3,048,000 by 1,714,500.
      placement.frame = {0, 0, 320 * 9525, 180 * 9525};
      edit.placements.push_back(std::move(placement));
    }
    auto prepared = b.run(gslides_prepare_placements(run, edit));
    if (!prepared) state.SkipWithError("a render failed");
  }
}
BENCHMARK(BM_GslidesCommitRender5Charts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Does nothing when a filter selected no benchmark and the Bench was never made.
  bench_holder().reset();
  return 0;
}

// The file commit of 20 charts into a 100-slide deck, whole and by phase: reading the deck,
// rendering each chart through its hidden renderer window (a fake chart page on the headless
// shell answers), putting the renderings into their pictures, writing the deck, and reading it
// back. Each phase is timed as the commit runs it. Then one text box added to slide 1 of decks of
// 1 to 3,000 slides, with the resident memory after ten such edits (run one size per process,
// --benchmark_filter=OneTextBoxOnSlide1/1000, for that figure to be the size's own), and the
// report of that one changed slide alone.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/hub_runtime.h"
#include "app_entry.h"
#include "base/encode.h"
#include "base/fs.h"
#include "documents/chart_png.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_commit.h"
#include "pptx_file/target/file_ids.h"
#include "pptx_file/target/office_slide_editor.h"
#include "run_pumping.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/temp_home.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace {

using namespace pelnor;
using namespace pelnor::pptx_file;
using namespace pelnor::pptx_file::target;
using base::json::Json;
namespace fs = std::filesystem;

constexpr int kSlides = 100;
constexpr int kCharts = 20;

// 100 slides; every fifth holds chart picture 4 (its own media part).
std::string big_deck() {
  using namespace pptx_fixture;
  std::vector<std::string> trees, slide_rels;
  Parts media;
  for (int i = 0; i < kSlides; ++i) {
    if (i % (kSlides / kCharts) == 0) {
      const std::string part = "image" + std::to_string(i + 1) + ".png";
      trees.push_back(picture(4, "Chart " + std::to_string(i + 1), "rId2"));
      slide_rels.push_back(rel("rId2", "image", "../media/" + part));
      media.emplace_back("ppt/media/" + part, chart_png(chart_json("Chart " + std::to_string(i + 1))));
    } else {
      trees.push_back("");
      slide_rels.push_back("");
    }
  }
  Parts parts = deck(trees, slide_rels, media);
  parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
  return *pptx_package_write(package_of(parts));
}

// A Hub on the headless shell with the fake chart page, and the deck on disk.
struct Bench {
  pelnor::testing::TempHome home;
  app::HubRuntime runtime;
  app::ScopedHubRuntime scoped{runtime};
  std::optional<platform::App> app;
  std::shared_ptr<pelnor::testing::FakeChartPage> page;
  std::string bytes = big_deck();
  std::string path;
  FileTarget target;
  std::vector<std::string> refs;

  Bench() {
    const std::vector<std::string> args{"pelnor", "--silent-boot"};
    app.emplace(std::move(*hub_build(args)));
    (void)app->start([](platform::AppHandle& h, const platform::RunEvent& e) { app_run_event_handler(h, e); });
    app->pump();
    page = pelnor::testing::FakeChartPage::attach(app->handle());
    path = (home.home() / "big.pptx").string();
    reset_deck();
    target = *pptx_file_resolve_target(path, std::nullopt);
    for (int i = 0; i < kSlides; i += kSlides / kCharts)
      refs.push_back("pptx-file:" + target.file_id + "/" + std::to_string(256 + i) + "/4");
  }
  ~Bench() {
    for (const auto& s : pptx_file_chart_sessions()) (void)pptx_file_chart_session_close(app->handle(), s.chart_ref);
    page.reset();
    runtime.stop();
    app.reset();
  }
  void reset_deck() { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

  template <class T>
  T run(base::Task<T> task) {
    return bench_hub::run_pumping(runtime.async(), *app, std::move(task));
  }
};

// Made on first use and taken down by main(), before the process's own statics go.
std::unique_ptr<Bench>& bench_holder() {
  static std::unique_ptr<Bench> b;
  return b;
}
Bench& bench() {
  if (!bench_holder()) bench_holder() = std::make_unique<Bench>();
  return *bench_holder();
}

void BM_FileCommit20Charts(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.reset_deck();
    state.ResumeTiming();
    FileCommitRequest request;
    request.file_path = b.path;
    request.chart_refs = b.refs;
    auto reply = b.run(pptx_file_commit(b.app->handle(), std::move(request)));
    if (!reply || reply->at("written") != true) state.SkipWithError("the commit failed");
  }
}
BENCHMARK(BM_FileCommit20Charts)->Unit(benchmark::kMillisecond);

void BM_CommitPhaseRead(benchmark::State& state) {
  Bench& b = bench();
  b.reset_deck();
  for (auto _ : state) benchmark::DoNotOptimize(b.run(pptx_file_blocking(b.path)));
}
BENCHMARK(BM_CommitPhaseRead)->Unit(benchmark::kMillisecond);

void BM_CommitPhaseRender(benchmark::State& state) {
  Bench& b = bench();
  b.reset_deck();
  for (auto _ : state) {
    for (const std::string& ref : b.refs) benchmark::DoNotOptimize(b.run(pptx_file_chart_png(b.app->handle(), *pptx_file_chart_ref_parse(ref))));
  }
}
BENCHMARK(BM_CommitPhaseRender)->Unit(benchmark::kMillisecond);

void BM_CommitPhaseReplace(benchmark::State& state) {
  Bench& b = bench();
  b.reset_deck();
  const PptxPackage package = *b.run(pptx_file_blocking(b.path));
  const std::string png = pelnor::testing::fake_chart_png(Json::parse(pptx_fixture::chart_json("New")));
  const std::string payload = base::base64_encode(**documents::png_priv_payload(png));
  for (auto _ : state) {
    PptxPackage copy = package;
    for (int i = 0; i < kSlides; i += kSlides / kCharts) {
      const std::string slide = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
      (void)pptx_replace_chart_picture(copy, slide, 4, png, payload, "id");
    }
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CommitPhaseReplace)->Unit(benchmark::kMillisecond);

void BM_CommitPhaseWrite(benchmark::State& state) {
  Bench& b = bench();
  b.reset_deck();
  const PptxPackage package = *b.run(pptx_file_blocking(b.path));
  for (auto _ : state) {
    auto archive = pptx_package_write(package);
    (void)base::write_file_atomic(b.path, *archive);
  }
}
BENCHMARK(BM_CommitPhaseWrite)->Unit(benchmark::kMillisecond);

void BM_CommitPhaseReadBack(benchmark::State& state) {
  Bench& b = bench();
  b.reset_deck();
  for (auto _ : state) {
    auto package = b.run(pptx_file_blocking(b.path));
    for (int i = 0; i < kSlides; i += kSlides / kCharts) benchmark::DoNotOptimize(pptx_find_picture(*package, 256 + i, 4));
  }
}
BENCHMARK(BM_CommitPhaseReadBack)->Unit(benchmark::kMillisecond);

// One text box added to slide 1 of a deck of state.range(0) slides with the office editor, as
// update_presentation has the Hub do it: the read, the edit, the write and the report of the
// changed slide. Its counter `resident_mib_after_10` is the process's resident memory after ten
// such edits (the first iterations), in MiB.
std::string text_deck(int slides) {
  using namespace pptx_fixture;
  std::vector<std::string> trees, slide_rels;
  for (int i = 0; i < slides; ++i) {
    std::string shapes;
    for (int s = 0; s < 3; ++s) {
      shapes += fmt::format(
          "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"Text {}\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>"
          "<a:xfrm><a:off x=\"381000\" y=\"{}\"/><a:ext cx=\"5715000\" cy=\"762000\"/></a:xfrm><a:prstGeom prst=\"rect\">"
          "<a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" sz=\"2400\"/>"
          "<a:t>Slide {} point {}</a:t></a:r></a:p></p:txBody></p:sp>",
          s + 2, s, 381000 + 952500 * s, i + 1, s + 1);
    }
    trees.push_back(shapes);
    slide_rels.push_back("");
  }
  return *pptx_package_write(package_of(deck(trees, slide_rels)));
}

std::uint64_t resident_mib() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) >> 20;
}

void BM_OneTextBoxOnSlide1(benchmark::State& state) {
  Bench& b = bench();
  const std::string deck = text_deck(static_cast<int>(state.range(0)));
  const std::string path = (b.home.home() / ("text" + std::to_string(state.range(0)) + ".pptx")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << deck;
  int edits = 0;
  double after_ten = 0;
  for (auto _ : state) {
    FileCommitRequest request;
    request.file_path = path;
    request.slide_edits = {Json{{"slide", 1}, {"ops", {{{"op", "add_text_box"}, {"text", "Edit " + std::to_string(edits)}}}}}};
    auto reply = b.run(pptx_file_commit(b.app->handle(), std::move(request)));
    if (!reply || reply->at("written") != true || !reply->contains("slides_after")) {
      state.SkipWithError("the commit failed");
      break;
    }
    if (++edits == 10) after_ten = static_cast<double>(resident_mib());
  }
  state.counters["resident_mib_after_10"] = after_ten;
}
BENCHMARK(BM_OneTextBoxOnSlide1)->Arg(1)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(12);

// The report alone: the inspection of slide 1 just changed, with its text measured, in a deck
// of state.range(0) slides written anew for each iteration (untimed), as each commit writes one.
void BM_ReportOfOneChangedSlide(benchmark::State& state) {
  PptxPackage package = *pptx_package_open(text_deck(static_cast<int>(state.range(0))));
  const SlideEditor editor = office_slide_editor();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pptx_package_put(package, "ppt/slides/slide1.xml",
                     pptx_fixture::slide("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Text 0\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/>"
                                         "</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>Round " +
                                         std::to_string(++round) + "</a:t></a:r></a:p></p:txBody></p:sp>"));
    const auto written = base::ZipSource::of_bytes(std::make_shared<const std::string>(*pptx_package_write(package)));
    state.ResumeTiming();
    auto report = editor.inspect(package, "f1", {1}, written);
    if (!report) {
      state.SkipWithError(report.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ReportOfOneChangedSlide)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench_holder().reset();
  return 0;
}

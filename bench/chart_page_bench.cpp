// The built-in chart page:
//   the page's own drawing of a 12-category, 4-series clustered bar chart at 1600 x 900, alone
//   and with its chart picture (PNG with the chart's data);
//   create_chart then export_chart_png as an AI client sees them: the real `pelnor --mcp` on
//   pipes, against a real Hub in evaluation mode signed in to a loopback fake account service,
//   whose chart windows have the built-in page (median and p90 of the pair, milliseconds);
//   the Hub's loop while it exports that chart at scale 8 (12800 x 7200 pixels): the round trips
//   of get_chart_data on another chart window through a second adapter meanwhile (their worst
//   and median, milliseconds), and the Hub's resident memory before, at its peak and after;
//   create_chart of a 1,000-point line chart in the page (made, labelled, formatted and drawn);
//   check_chart and get_chart_layout of a 1,000-point line chart: the page's own measuring, and
//   three calls of each through the adapter (their answer's bytes and milliseconds) with the
//   Hub's resident memory before the first and after the last.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "platform/child_process.h"
#include "testing/fake_account_service.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace {

using pelnor::pages::Json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Measures chart work at two levels. In this process, arguments built here become a document
// through chart_document_apply, which is then drawn and reported on. Across processes, a Hub is
// started with a temporary home and a fake account service, and adapters pass it tool calls as
// JSON lines over pipes. The Hub's mcp-token file is awaited before an adapter starts, an adapter
// is initialised before its first tool call, and each request is paired with one read. The
// chart_ref cut from a create_chart answer names the chart in later calls.
Json twelve_by_four() {
  Json categories = Json::array();
  for (int c = 0; c < 12; ++c) categories.push_back("Month " + std::to_string(c + 1));
  Json series = Json::array();
  for (int s = 0; s < 4; ++s) {
    Json values = Json::array();
    // Values run from 10 to 32 and repeat from run to run: month index 3 of series index 1 gives
    // (21 + 13) % 23 = 11, so 21.
    for (int c = 0; c < 12; ++c) values.push_back(10 + (c * 7 + s * 13) % 23);
    series.push_back(Json{{"name", "Series " + std::to_string(s + 1)}, {"values", std::move(values)}});
  }
  return Json{{"type", "clusteredBar"},
              {"title", "Monthly volume"},
              {"categories", std::move(categories)},
              {"series", std::move(series)},
              {"dimensions", {{"width", 1600}, {"height", 900}}}};
}

Json page_document() {
  // The document starts as null and "create" fills it, so that step comes first; the data labels
  // are then switched on in the created chart.
  Json doc = nullptr;
  (void)pelnor::pages::chart_document_apply(doc, "create", twelve_by_four());
  (void)pelnor::pages::chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
  return doc;
}

void BM_PageDraw12x4At1600x900(benchmark::State& state) {
  const Json doc = page_document();
  for (auto _ : state) {
    auto drawn = pelnor::pages::chart_draw(doc, {});
    if (!drawn) state.SkipWithError(drawn.error().c_str());
    benchmark::DoNotOptimize(drawn->rgba.data());
  }
}
BENCHMARK(BM_PageDraw12x4At1600x900)->Unit(benchmark::kMillisecond);

void BM_PagePicture12x4At1600x900(benchmark::State& state) {
  // The same document as in the drawing benchmark, so the difference between the two times is the
  // cost of making the PNG.
  const Json doc = page_document();
  for (auto _ : state) {
    auto drawn = pelnor::pages::chart_draw(doc, {});
    if (!drawn) state.SkipWithError(drawn.error().c_str());
    auto png = pelnor::pages::chart_picture_png(*drawn, doc);
    benchmark::DoNotOptimize(png->data());
  }
}
BENCHMARK(BM_PagePicture12x4At1600x900)->Unit(benchmark::kMillisecond);

// A child with pipes on its standard streams (the adapter) or none (the Hub).
class Process {
 public:
  // There is no error return: a pipe or a child that cannot be made ends the whole program.
  // Without pipes both descriptors stay -1.
  Process(std::vector<std::string> argv, std::vector<std::string> env, bool pipes) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    pelnor::platform::SpawnOptions options;
    options.argv = std::move(argv);
    options.env = std::move(env);
    if (pipes) {
      // Close-on-exec keeps these ends out of children started later. A second adapter holding the
      // first one's input open would keep the first from seeing its end of input, and the
      // destructor would wait on it.
      if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
      options.stdin_fd = in[0];
      options.stdout_fd = out[1];
    }
    auto child = pelnor::platform::spawn_process(options);
    if (!child) std::abort();
    child_.emplace(std::move(*child));
    // The child's ends are closed here once it has its own. Were the write end of its output kept
    // open, a read would block after the child's exit instead of returning 0.
    if (pipes) {
      ::close(in[0]);
      ::close(out[1]);
      to_ = in[1];
      from_ = out[0];
    }
  }
  // The order matters: closing the input lets an adapter finish, a child not marked for that gets
  // SIGTERM, and then the exit is awaited. The output pipe is closed last, so a child that still
  // writes while ending does not meet a broken pipe.
  ~Process() {
    if (to_ >= 0) ::close(to_);
    if (!to_closed_kills_) (void)::kill(child_->pid(), SIGTERM);
    child_->wait();
    if (from_ >= 0) ::close(from_);
  }
  // To be called for a child that exits at the end of its input; the destructor then sends it no
  // signal.
  void ends_with_its_input() { to_closed_kills_ = true; }
  int pid() const { return child_->pid(); }
  void write_line(const std::string& line) {
    const std::string bytes = line + "\n";
    std::size_t done = 0;
    // A write to a pipe may take fewer bytes than offered, so the rest is offered again until the
    // line and its newline are through. On a child without pipes the descriptor is -1, the write
    // fails and the program aborts.
    while (done < bytes.size()) {
      const ssize_t n = ::write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  // The next reply line.
  Json read_reply() {
    // Blocks without a time limit until a whole line is there, and aborts when the child closes
    // its output. Request ids are not compared: the next JSON line is taken as the answer, so a
    // reply left unread would be handed to the following call.
    for (;;) {
      // One read may bring part of a line or several lines. With {"id":1}, a newline and {"i in
      // the buffer, the first object is returned and {"i stays for the next round.
      if (auto nl = tail_.find('\n'); nl != std::string::npos) {
        std::string line = tail_.substr(0, nl);
        tail_.erase(0, nl + 1);
        // A line that is not JSON, such as log output, is passed over.
        if (auto value = base::json::parse(line)) return *value;
        continue;
      }
      char buf[65536];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) std::abort();
      tail_.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  // Empty until the spawn has succeeded inside the constructor's body.
  std::optional<pelnor::platform::ChildProcess> child_;
  int to_ = -1, from_ = -1;
  bool to_closed_kills_ = false;
  // Bytes read from the child but not yet returned, kept between calls of read_reply.
  std::string tail_;
};

// Builds a JSON-RPC request in the default style rather than the pretty one, because the adapter's
// protocol takes one message a line. Callers count the id up for each request.
std::string call(int id, const std::string& tool, const Json& args) {
  return base::json::write(Json{{"jsonrpc", "2.0"},
                                        {"id", id},
                                        {"method", "tools/call"},
                                        {"params", {{"name", tool}, {"arguments", args}}}});
}

// Takes the text of the first content item. A reply without content, such as a protocol error,
// comes back whole as JSON, so a failure message still says something.
std::string result_text(const Json& reply) {
  const Json* text = base::json::find(reply, {"result", "content"});
  if (!text || !text->is_array() || text->empty()) return base::json::write(reply);
  return (*text)[0].value("text", std::string());
}

// Only an explicit false counts as success; a missing or non-boolean flag is an error, which also
// covers replies that have no result at all.
bool is_error(const Json& reply) {
  const Json* flag = base::json::find(reply, {"result", "isError"});
  return !flag || !flag->is_boolean() || flag->get<bool>();
}

// The marker is 11 characters long. In "chart_ref: c7" followed by a newline, the newline is at 13
// and 13 - 0 - 11 leaves the two characters "c7". Without a newline the count is huge and substr
// stops at the end of the text; without the marker the result is empty.
std::string chart_ref_of(const std::string& text) {
  const auto at = text.find("chart_ref: ");
  if (at == std::string::npos) return {};
  return text.substr(at + 11, text.find('\n', at) - at - 11);
}

void BM_CreateThenExportThroughTheAdapter(benchmark::State& state) {
  pelnor::testing::TempDir home;
  pelnor::testing::FakeAccountService fake;
  // Scripted before the Hub starts, so the answer is ready whenever the Hub asks for it.
  fake.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
  fs::create_directories(home.path() / "user");
  std::vector<std::string> env;
  // The caller's own settings are taken out, so the entries added below are the ones the children
  // see. The equals sign in "HOME=" spares other variables whose names begin with HOME.
  for (auto& e : pelnor::platform::current_environment())
    if (!e.starts_with("HALVESTROM_") && !e.starts_with("HOME=")) env.push_back(std::move(e));
  for (std::string e : {"HALVESTROM_EVAL=1", "HALVESTROM_SESSION_TOKEN=fake-token-1"}) env.push_back(e);
  env.push_back("HALVESTROM_HOME=" + home.path().string());
  env.push_back("HOME=" + (home.path() / "user").string());
  env.push_back("HALVESTROM_URL=" + fake.base_url());
  Process hub({PELNOR_BINARY, "--silent-boot"}, env, false);
  // Waits for up to 300 x 50 ms, 15 seconds, and goes on even if the file has not appeared.
  for (int i = 0; i < 300 && !fs::exists(home.path() / "mcp-token"); ++i) std::this_thread::sleep_for(50ms);

  // Declared after the Hub, so it is destroyed first; the Hub in turn ends before the fake service
  // and the temporary home go.
  Process adapter({PELNOR_BINARY, "--mcp"}, env, true);
  adapter.ends_with_its_input();
  adapter.write_line(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
                     R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
  (void)adapter.read_reply();
  const fs::path picture = home.path() / "bench.png";
  Json chart = twelve_by_four();
  // The Hub takes up its session while it starts: the first charts may be refused.
  int id = 1;
  for (int tries = 0; tries < 100; ++tries) {
    adapter.write_line(call(id++, "create_chart", chart));
    if (!is_error(adapter.read_reply())) break;
    std::this_thread::sleep_for(100ms);
  }
  std::vector<double> ms, create_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    adapter.write_line(call(id++, "create_chart", chart));
    const Json created = adapter.read_reply();
    const std::string ref = chart_ref_of(result_text(created));
    const auto made = std::chrono::steady_clock::now();
    adapter.write_line(call(id++, "export_chart_png", Json{{"chart_ref", ref}, {"file_path", picture.string()}}));
    const Json exported = adapter.read_reply();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both replies have been read by now, so a failed create leaves no answer waiting in the pipe.
    if (is_error(created) || is_error(exported)) {
      state.SkipWithError((result_text(created) + "\n" + result_text(exported)).c_str());
      break;
    }
    // The benchmark runs on manual time, so this value, covering create and export together, is
    // what it reports.
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
    create_ms.push_back(std::chrono::duration<double, std::milli>(made - start).count());
    state.PauseTiming();
    // Closing comes after the time was taken and keeps the charts of 50 iterations from piling up
    // in the Hub.
    adapter.write_line(call(id++, "close_chart", Json{{"chart_ref", ref}}));
    (void)adapter.read_reply();
    state.ResumeTiming();
  }
  // Nothing was measured if the first iteration failed, and the indexing below needs at least one
  // sample.
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  // With 50 samples the index is 45, the 46th smallest; the median above takes index 25.
  state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
  std::sort(create_ms.begin(), create_ms.end());
  state.counters["create_median_ms"] = create_ms[create_ms.size() / 2];
}
BENCHMARK(BM_CreateThenExportThroughTheAdapter)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// A field of /proc/<pid>/status in megabytes ("VmRSS", "VmHWM").
double status_mb(int pid, std::string_view field) {
  // A line such as "VmRSS: 204800 kB" gives 200: strtod skips the blanks and stops at the unit. A
  // field that is absent gives 0.
  const std::string status = pelnor::testing::read_bytes("/proc/" + std::to_string(pid) + "/status");
  const auto at = status.find(std::string(field) + ":");
  if (at == std::string::npos) return 0;
  return std::strtod(status.c_str() + at + field.size() + 1, nullptr) / 1024;
}

// Holds what the Hub process needs to run, with the process as the last member: members are
// destroyed in reverse, so the Hub is stopped and awaited before its environment, account service
// and home directory go. Adapters should be declared after it, so that they end first.
struct Hub {
  pelnor::testing::TempDir home;
  pelnor::testing::FakeAccountService fake;
  std::vector<std::string> env;
  std::optional<Process> process;
  Hub() {
    fake.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fs::create_directories(home.path() / "user");
    for (auto& e : pelnor::platform::current_environment())
      if (!e.starts_with("HALVESTROM_") && !e.starts_with("HOME=")) env.push_back(std::move(e));
    for (std::string e : {"HALVESTROM_EVAL=1", "HALVESTROM_SESSION_TOKEN=fake-token-1"}) env.push_back(e);
    env.push_back("HALVESTROM_HOME=" + home.path().string());
    env.push_back("HOME=" + (home.path() / "user").string());
    env.push_back("HALVESTROM_URL=" + fake.base_url());
    process.emplace(std::vector<std::string>{PELNOR_BINARY, "--silent-boot"}, env, false);
    for (int i = 0; i < 300 && !fs::exists(home.path() / "mcp-token"); ++i) std::this_thread::sleep_for(50ms);
  }
  // Each call starts another process with pipes of its own, in the Hub's environment, and returns
  // it with the initialize exchange done, ready for tool calls.
  std::unique_ptr<Process> adapter() {
    auto a = std::make_unique<Process>(std::vector<std::string>{PELNOR_BINARY, "--mcp"}, env, true);
    a->ends_with_its_input();
    a->write_line(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05",)"
                  R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
    (void)a->read_reply();
    return a;
  }
};

// Creates a chart, trying again while the Hub takes up its session; its chart_ref.
std::string create(Process& adapter, int& id, const Json& chart) {
  // Up to 100 tries with 100 ms between them. The id is taken by reference, so refused tries use
  // up numbers too. Callers test for the empty text that is returned when every try failed or the
  // answer named no chart.
  for (int tries = 0; tries < 100; ++tries) {
    adapter.write_line(call(id++, "create_chart", chart));
    const Json reply = adapter.read_reply();
    if (!is_error(reply)) return chart_ref_of(result_text(reply));
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

void BM_LoopDuringAScale8Export(benchmark::State& state) {
  Hub hub;
  auto exporter = hub.adapter();
  // A second adapter is needed because the first one's pipe is taken by the export until its reply
  // arrives.
  auto other = hub.adapter();
  // Separate counters: while the export runs, id belongs to its thread and other_id to this one.
  int id = 1, other_id = 1;
  const std::string big = create(*exporter, id, twelve_by_four());
  const std::string small = create(*other, other_id, Json::parse(R"({"type":"line","categories":["A","B"],
    "series":[{"name":"S","values":[1,2]}]})"));
  if (big.empty() || small.empty()) {
    state.SkipWithError("the charts could not be created");
    return;
  }
  const fs::path picture = hub.home.path() / "scale8.png";
  std::vector<double> during;
  double before_mb = 0, peak_mb = 0, after_mb = 0, export_ms = 0;
  for (auto _ : state) {
    // Settled first: what the Hub holds before any large drawing.
    std::this_thread::sleep_for(500ms);
    before_mb = status_mb(hub.process->pid(), "VmRSS");
    // The flag is atomic because both threads use it at once. The failure text needs no lock: the
    // thread writes it, and it is read here after the join.
    std::atomic<bool> done{false};
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    std::thread export_thread([&] {
      exporter->write_line(call(id++, "export_chart_png",
                                Json{{"chart_ref", big}, {"file_path", picture.string()}, {"scale_factor", 8}}));
      const Json reply = exporter->read_reply();
      if (is_error(reply)) failure = result_text(reply);
      done = true;
    });
    while (!done) {
      const auto asked = std::chrono::steady_clock::now();
      other->write_line(call(other_id++, "get_chart_data", Json{{"chart_ref", small}}));
      (void)other->read_reply();
      // A round trip that was still under way when the export ended is left out, since part of it
      // ran on an idle Hub.
      if (!done)
        during.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
      // Sampled after each round trip, so a short rise between two samples can be missed here; the
      // kernel's high-water mark makes up for that below.
      peak_mb = std::max(peak_mb, status_mb(hub.process->pid(), "VmRSS"));
    }
    export_thread.join();
    export_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Gives the Hub time to settle before the memory it keeps is read.
    std::this_thread::sleep_for(500ms);
    after_mb = status_mb(hub.process->pid(), "VmRSS");
    state.SetIterationTime(export_ms / 1000);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  std::sort(during.begin(), during.end());
  // The export time and the memory before and after are those of the last iteration, while the
  // round trips are gathered over all iterations.
  state.counters["export_ms"] = export_ms;
  state.counters["calls_during"] = static_cast<double>(during.size());
  // There may be no sample at all if the export ended within the first round trip; the figures are
  // then 0.
  state.counters["other_window_max_ms"] = during.empty() ? 0 : during.back();
  state.counters["other_window_median_ms"] = during.empty() ? 0 : during[during.size() / 2];
  state.counters["rss_before_mb"] = before_mb;
  // VmHWM is the highest resident size since the process started, so it also covers what came
  // before the export.
  state.counters["rss_peak_mb"] = std::max(peak_mb, status_mb(hub.process->pid(), "VmHWM"));
  state.counters["rss_after_mb"] = after_mb;
}
BENCHMARK(BM_LoopDuringAScale8Export)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A line chart of `n` daily points ("2025-000" ...). Drawn with its labels whole (kWholeLabels),
// it is check_chart's worst case: every label collides with its neighbours.
Json long_line(int n) {
  Json categories = Json::array(), values = Json::array();
  for (int i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    // Pads to three digits: 7 becomes "2025-007". Capping the length at 3 keeps the unsigned
    // subtraction from wrapping once a number has four digits.
    categories.push_back("2025-" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number);
    // Values lie between 100 and 160 and repeat after 61 points; index 2 gives 100 + 74 % 61 =
    // 113.
    values.push_back(100 + (i * 37) % 61);
  }
  return Json{{"type", "line"},
              {"title", "Daily visits"},
              {"categories", std::move(categories)},
              {"series", Json::array({Json{{"name", "Visits"}, {"values", std::move(values)}}})}};
}

// Serves two ways: whole, as the arguments of configure_axes, and by its "axes" member, as part of
// the create_chart arguments.
const Json kWholeLabels = Json::parse(R"({"axes":[{"target":"domain","overflowStrategy":"none"}]})");

// The page's document of long_line(n), its labels drawn whole.
Json crowded_document(int n) {
  Json doc = nullptr;
  (void)pelnor::pages::chart_document_apply(doc, "create", long_line(n));
  (void)pelnor::pages::chart_document_apply(doc, "configure_axes", kWholeLabels);
  return doc;
}

// The largest layout request used here: segments, labels and a grid of 24 x 24 = 576 cells.
const Json kEverything{{"include_segments", true}, {"include_labels", true}, {"grid_cols", 24}, {"grid_rows", 24}};

// create_chart of a 1,000-point line chart in the page: its document made from the arguments,
// with data labels and a format, then drawn.
void BM_PageCreateOf1000Points(benchmark::State& state) {
  const Json args = long_line(1000);
  for (auto _ : state) {
    // A fresh document each time, since applying a tool changes it; the arguments are shared by
    // all iterations.
    Json doc = nullptr;
    (void)pelnor::pages::chart_document_apply(doc, "create", args);
    (void)pelnor::pages::chart_document_apply(doc, "set_chart_furniture", Json{{"dataLabels", true}});
    (void)pelnor::pages::chart_document_apply(doc, "format_numbers", Json{{"target", "all"}, {"decimals", 1}});
    auto drawn = pelnor::pages::chart_draw(doc, {});
    if (!drawn) return state.SkipWithError(drawn.error().c_str());
    benchmark::DoNotOptimize(drawn->layout.boxes.size());
  }
}
BENCHMARK(BM_PageCreateOf1000Points)->Unit(benchmark::kMillisecond);

void BM_PageCheckOf1000Points(benchmark::State& state) {
  const Json doc = crowded_document(1000);
  // Drawn once ahead of the loop, so that the time covers the report and its writing but not the
  // drawing.
  auto drawn = pelnor::pages::chart_draw(doc, {});
  if (!drawn) return state.SkipWithError(drawn.error().c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Json report = pelnor::pages::chart_check_report(doc, *drawn);
    // Written in the pretty style, unlike the layout report below, so the two answer sizes are not
    // directly comparable.
    bytes = base::json::write(report, base::json::Style::pretty).size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PageCheckOf1000Points)->Unit(benchmark::kMillisecond);

void BM_PageLayoutOf1000PointsWithEverything(benchmark::State& state) {
  const Json doc = crowded_document(1000);
  auto drawn = pelnor::pages::chart_draw(doc, {});
  if (!drawn) return state.SkipWithError(drawn.error().c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Reading the request out of its JSON is part of the measured time.
    const Json report = pelnor::pages::chart_layout_report(doc, *drawn, pelnor::pages::layout_request_of(kEverything));
    bytes = base::json::write(report).size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PageLayoutOf1000PointsWithEverything)->Unit(benchmark::kMillisecond);

void BM_CheckAndLayoutOf1000PointsThroughTheAdapter(benchmark::State& state) {
  Hub hub;
  auto adapter = hub.adapter();
  int id = 1;
  Json args = long_line(1000);
  // The axis setting goes in with the create arguments, so a single call makes the chart with
  // whole labels.
  args["axes"] = kWholeLabels["axes"];
  const std::string ref = create(*adapter, id, args);
  if (ref.empty()) return state.SkipWithError("the chart could not be created");
  double before_mb = 0, after_mb = 0;
  std::vector<double> check_ms, layout_ms;
  std::size_t check_bytes = 0, layout_bytes = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(500ms);
    before_mb = status_mb(hub.process->pid(), "VmRSS");
    // Sends one call, adds its round trip to the given list, keeps the largest answer size and
    // returns whether the call succeeded. Its args parameter hides the chart arguments outside.
    const auto timed = [&](const std::string& tool, const Json& args, std::vector<double>& ms, std::size_t& bytes) {
      const auto start = std::chrono::steady_clock::now();
      adapter->write_line(call(id++, tool, args));
      const Json reply = adapter->read_reply();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      bytes = std::max(bytes, result_text(reply).size());
      return !is_error(reply);
    };
    bool ok = true;
    // The call stands before "&& ok" so that it is made even after an earlier failure; the other
    // way round it would be skipped.
    for (int i = 0; i < 3; ++i) ok = timed("check_chart", Json{{"chart_ref", ref}}, check_ms, check_bytes) && ok;
    Json args = kEverything;
    args["chart_ref"] = ref;
    for (int i = 0; i < 3; ++i) ok = timed("get_chart_layout", args, layout_ms, layout_bytes) && ok;
    std::this_thread::sleep_for(1000ms);
    after_mb = status_mb(hub.process->pid(), "VmRSS");
    double total = 0;
    for (double m : check_ms) total += m;
    for (double m : layout_ms) total += m;
    // The sum of the six round trips alone; the pauses for settling are not in it.
    state.SetIterationTime(total / 1000);
    if (!ok) return state.SkipWithError("a call failed");
  }
  std::sort(check_ms.begin(), check_ms.end());
  std::sort(layout_ms.begin(), layout_ms.end());
  // One iteration gives three samples, so index 1 is the true middle.
  state.counters["check_median_ms"] = check_ms[check_ms.size() / 2];
  state.counters["check_max_bytes"] = static_cast<double>(check_bytes);
  state.counters["layout_median_ms"] = layout_ms[layout_ms.size() / 2];
  state.counters["layout_max_bytes"] = static_cast<double>(layout_bytes);
  state.counters["rss_before_mb"] = before_mb;
  state.counters["rss_after_mb"] = after_mb;
  state.counters["rss_peak_mb"] = status_mb(hub.process->pid(), "VmHWM");
}
// A single iteration, so the memory before is read when no check or layout has been asked for yet.
BENCHMARK(BM_CheckAndLayoutOf1000PointsThroughTheAdapter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies the main function, which runs the benchmarks registered above or those picked with
// --benchmark_filter.
BENCHMARK_MAIN();

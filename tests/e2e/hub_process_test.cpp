// The real executable: modes, exit codes, the port file, the control panel, the hand-over of a
// second launch and the end on SIGTERM, also while deck reads are under way, and on SIGTERM,
// SIGHUP and the tray's Quit while a deck is written (the commit is answered first); SIGPIPE,
// a closed stderr and the file size limit during a commit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "base/fs.h"
#include "hub_process.h"
#include "platform/child_process.h"
#include "testing/eventually.h"
#include "testing/loopback_connect.h"
#include "testing/pptx_fixtures.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"
#include "tests/e2e/adapter_run.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Env;
using testing::eventually;
using testing::read_bytes;
using base::json::Json;

// One run of the executable; stdout and stderr go to files in `logs`.
class Process : public e2e::Child {
 public:
  Process(std::vector<std::string> args, const Env& env, const fs::path& logs)
      : Child(PELNOR_BINARY, std::move(args), env,
              {.stderr_file = logs / ("err-" + std::to_string(counter_) + ".txt"),
               .stdout_file = logs / ("out-" + std::to_string(counter_) + ".txt")}) {
    ++counter_;
  }

 private:
  static inline int counter_ = 0;
};

class HubProcess : public ::testing::Test {
 protected:
  // Evaluation mode in a fresh home; nothing of the caller's environment steers the Hub.
  Env eval_env() const { return e2e::eval_env(home_.path()); }
  fs::path port_file() const { return home_.path() / "mcp-port"; }
  bool port_file_written() const { return read_bytes(port_file()).ends_with("\n"); }

  static std::unique_ptr<platform::ShellDriverClient> driver(const fs::path& socket) {
    return e2e::connect_driver(socket, 5s);
  }
  static Json windows(platform::ShellDriverClient& d) {
    auto w = d.request(Json{{"op", "windows"}});
    return w ? *w : Json::array();
  }
  // Waits for the control panel, asks for its size as its page would (it is made hidden and
  // shown once its page knows its size), and gives the panel's record once it is visible, or
  // null.
  static Json show_control_panel(platform::ShellDriverClient& d) {
    Json panel;
    const bool made = eventually(
        [&] {
          for (const Json& w : windows(d)) {
            if (w["label"].get<std::string>().starts_with("popover-control-panel-")) panel = w;
          }
          return !panel.is_null();
        },
        5s);
    if (!made || !d.request(Json{{"op", "invoke"},
                                 {"name", "resize_popover"},
                                 {"label", panel["label"]},
                                 {"args", Json{{"width", 960}, {"height", 560}}}})) {
      return nullptr;
    }
    const bool shown = eventually(
        [&] {
          for (const Json& w : windows(d)) {
            if (w["label"] == panel["label"]) panel = w;
          }
          return panel["visible"] == true;
        },
        5s);
    return shown ? panel : Json(nullptr);
  }

  // Evaluation mode in `home` with the trying-out session: deck writes need one, and the Hub asks
  // nobody about it.
  static Env try_out_env(const fs::path& home) {
    Env env = e2e::eval_env(home);
    env["HALVESTROM_URL"] = "http://127.0.0.1:9";
    env["HALVESTROM_SESSION_TOKEN"] = "try-out";
    return env;
  }
  // A commit that adds a text box to the deck's first slide.
  static std::string text_box_commit(const fs::path& deck, std::string_view text) {
    return Json{{"file_path", deck.string()},
                {"slide_edits", Json::array({Json{{"slide", 1},
                                                  {"ops", Json::array({Json{{"op", "add_text_box"},
                                                                            {"text", std::string(text)}}})}}})}}
        .dump();
  }

  // decks/deck.pptx in the test's home, holding `bytes`.
  fs::path deck_in_home(const std::string& bytes) const {
    const fs::path deck = home_.path() / "decks" / "deck.pptx";
    fs::create_directories(deck.parent_path());
    testing::write_bytes(deck, bytes);
    return deck;
  }

  testing::TempDir home_;
  testing::TempDir logs_;
};

TEST_F(HubProcess, SilentEvaluationHubKeepsItsPortFileAndEndsOnSigterm) {
  Process hub({"--silent-boot"}, eval_env(), logs_.path());
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(eventually([&] { return port_file_written(); }, 10s)) << hub.stderr_text();
  const std::string ours = read_bytes(port_file());
  auto d = driver(home_.path() / "shell-driver.sock");
  ASSERT_TRUE(d) << hub.stderr_text();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(windows(*d).empty());

  fs::remove(port_file());
  EXPECT_TRUE(eventually([&] { return read_bytes(port_file()) == ours; }, 7s)) << "deleted port file not rewritten";
  std::ofstream(port_file(), std::ios::trunc) << "1\n";
  EXPECT_TRUE(eventually([&] { return read_bytes(port_file()) == ours; }, 7s)) << "foreign port file not rewritten";

  hub.signal(SIGTERM);
  EXPECT_EQ(hub.wait(10s), 0) << hub.stderr_text();
  EXPECT_FALSE(fs::exists(port_file()));
}

TEST_F(HubProcess, SigtermEndsTheHubWhileDeckReadsRun) {
  const fs::path deck = home_.path() / "lying.pptx";
  std::ofstream(deck, std::ios::binary)
      << testing::zip_with_declared_sizes(testing::pptx_fixture({.slides = 98}), 500u << 20);
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, eval_env(), home_.path(), logs_.path() / "err.txt");
  ASSERT_TRUE(api) << read_bytes(logs_.path() / "err.txt");
  const std::string body = R"({"file_path":")" + deck.string() + R"("})";
  const auto first = api->call_when_ready("POST", "/mcp/file/inspect", body);
  EXPECT_EQ(first.status, 400) << first.body;
  EXPECT_NE(first.body.find("unpacks to more than Hub opens"), std::string::npos) << first.body;
  std::vector<std::future<e2e::HttpAnswer>> reads;
  for (int i = 0; i < 8; ++i)
    reads.push_back(std::async(std::launch::async, [&] { return api->call("POST", "/mcp/file/inspect", body); }));
  std::this_thread::sleep_for(100ms);  // the requests are on their way
  const auto start = std::chrono::steady_clock::now();
  hub->signal(SIGTERM);
  EXPECT_EQ(hub->wait(10s), 0) << read_bytes(logs_.path() / "err.txt");
  // Within the stop's five seconds for the requests in flight: the reads were not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  for (auto& r : reads) r.wait();
}

// A deck holding two entries of one slide's name reads differently in different programs:
// inspection and update refuse it alike, naming the entry, and the file is left as it was.
TEST_F(HubProcess, ADeckWithTwoEntriesOfOneNameIsRefusedByInspectAndUpdate) {
  std::vector<testing::ZipFixtureEntry> entries;
  for (auto& [name, data] : testing::zip_fixture_entries(testing::pptx_fixture({.slides = 2}))) {
    entries.push_back({name, data});
  }
  entries.push_back({"ppt/slides/slide1.xml", "<p:sld/>"});
  const fs::path deck = home_.path() / "doubled.pptx";
  const std::string doubled = testing::zip_fixture_bytes(entries);
  testing::write_bytes(deck, doubled);
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, eval_env(), home_.path(), logs_.path() / "err.txt");
  ASSERT_TRUE(api) << read_bytes(logs_.path() / "err.txt");
  const std::string path = deck.string();
  const std::string edit = R"("slide_edits":[{"slide":1,"ops":[{"op":"set_text","shape":"title","text":"New"}]}])";
  const std::pair<const char*, std::string> calls[] = {
      {"/mcp/file/inspect", R"({"file_path":")" + path + R"("})"},
      {"/mcp/file/commit", R"({"file_path":")" + path + R"(","dry_run":true,)" + edit + "}"},
  };
  for (const auto& [route, body] : calls) {
    const auto answer = api->call_when_ready("POST", route, body);
    EXPECT_GE(answer.status, 400) << route << ": " << answer.body;
    EXPECT_NE(answer.body.find("the package has two entries named ppt/slides/slide1.xml"), std::string::npos)
        << route << ": " << answer.body;
  }
  EXPECT_EQ(read_bytes(deck), doubled);
  hub->signal(SIGTERM);
  EXPECT_EQ(hub->wait(10s), 0);
}

// A deck with one slide that edits can add to and a large picture (stored, so its bytes take
// their time to write).
std::string large_deck(std::size_t picture_bytes) {
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const auto rel = [&](const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + ns + type + "\" Target=\"" + target + "\"/>";
  };
  std::string picture(picture_bytes, '\0');
  std::uint32_t x = 12345;
  for (char& c : picture) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);  // no run to pack
  return testing::zip_fixture_bytes({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/ppt/presentation.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/></Types>"},
      {"_rels/.rels", rels + rel("rId1", "officeDocument", "ppt/presentation.xml") + "</Relationships>"},
      {"ppt/presentation.xml",
       "<p:presentation xmlns:p=\"p\" xmlns:r=\"r\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
       "</p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId11\"/></p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels", rels + rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                                              rel("rId11", "slide", "slides/slide1.xml") + "</Relationships>"},
      {"ppt/slides/slide1.xml",
       "<p:sld xmlns:p=\"p\"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
       "</p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld></p:sld>"},
      {"ppt/slideMasters/slideMaster1.xml", "<p:sldMaster xmlns:p=\"p\"/>"},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels", rels + rel("rId1", "theme", "../theme/theme1.xml") + "</Relationships>"},
      {"ppt/theme/theme1.xml",
       "<a:theme xmlns:a=\"a\"><a:themeElements><a:clrScheme name=\"x\"><a:dk1><a:srgbClr val=\"111111\"/></a:dk1>"
       "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Georgia\"/></a:majorFont>"
       "</a:fontScheme></a:themeElements></a:theme>"},
      {"ppt/media/image1.png", std::move(picture)},
  });
}

// The temporaries of writes beside the files of `folder`.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

TEST_F(HubProcess, SighupDuringADeckWriteLetsTheWriteFinishAndEndsTheHubWithZero) {
  // (A Hub started from a terminal gets SIGHUP when the terminal closes.)
  const fs::path deck = deck_in_home(large_deck(64u << 20));
  const fs::path decks = deck.parent_path();
  Env env = try_out_env(home_.path());
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, env, home_.path(), logs_.path() / "err.txt");
  ASSERT_TRUE(api) << read_bytes(logs_.path() / "err.txt");
  const std::string body = text_box_commit(deck, "Written whole");
  auto commit = std::async(std::launch::async, [&] { return api->call_when_ready("POST", "/mcp/file/commit", body); });
  // The write is under way once its temporary is beside the deck.
  if (!eventually([&] { return !temporaries_in(decks).empty(); }, 30s)) {
    const e2e::HttpAnswer answer = commit.get();
    FAIL() << "no write began: " << answer.status << " " << answer.body;
  }
  hub->signal(SIGHUP);
  EXPECT_EQ(hub->wait(30s), 0) << read_bytes(logs_.path() / "err.txt");
  commit.wait();
  EXPECT_EQ(temporaries_in(decks), std::vector<std::string>{});
  std::string slide;
  for (const auto& [name, bytes] : testing::zip_fixture_entries(read_bytes(deck))) {
    if (name == "ppt/slides/slide1.xml") slide = bytes;
  }
  EXPECT_NE(slide.find("Written whole"), std::string::npos) << slide;
}

// What ends a Hub in the middle of a commit, and how it is given.
enum class StopKind { sigterm, sighup, tray_quit };

struct StopCase {
  const char* name;
  StopKind kind;
};

class HubStopDuringCommit : public HubProcess, public ::testing::WithParamInterface<StopCase> {
 protected:
  // ... each commit's write held `hold` so that what the test does lands provably in the middle of it.
  Env held_env(std::chrono::milliseconds hold) const {
    Env env = try_out_env(home_.path());
    env["HALVESTROM_TEST_COMMIT_HOLD_MS"] = std::to_string(hold.count());
    return env;
  }
  static std::string slide_xml(const fs::path& deck) {
    for (const auto& [name, bytes] : testing::zip_fixture_entries(read_bytes(deck))) {
      if (name == "ppt/slides/slide1.xml") return bytes;
    }
    return "";
  }
  static bool holding(const fs::path& err) { return read_bytes(err).find("commit: holding the write") != std::string::npos; }
  // A stop that calls a write off answers its request so, with nothing written.
  static void expect_called_off(const e2e::HttpAnswer& answer, const fs::path& err) {
    EXPECT_EQ(answer.status, 503) << answer.body << "\n" << read_bytes(err);
    EXPECT_NE(answer.body.find("this write was called off before it replaced "), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("nothing was written"), std::string::npos) << answer.body;
  }
  // ... and ends the Hub with zero within its bound (five seconds; the held work alone would have
  // taken thirty), the deck as it was and no temporary beside it.
  static void expect_ended_untouched(e2e::HubRun& hub, std::chrono::steady_clock::time_point signalled,
                                     const fs::path& deck, const std::string& old, const fs::path& err) {
    EXPECT_EQ(hub.wait(30s), 0) << read_bytes(err);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 8s);
    EXPECT_TRUE(read_bytes(deck) == old);
    EXPECT_EQ(temporaries_in(deck.parent_path()), std::vector<std::string>{});
  }
};

TEST_P(HubStopDuringCommit, TheCommitIsAnsweredWrittenAndTheHubEndsWithZero) {
  const fs::path deck = deck_in_home(large_deck(64u << 10));
  const fs::path err = logs_.path() / "err.txt";
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, held_env(1500ms), home_.path(), err);
  ASSERT_TRUE(api) << read_bytes(err);
  std::unique_ptr<platform::ShellDriverClient> d;
  if (GetParam().kind == StopKind::tray_quit) {
    d = driver(home_.path() / "shell-driver.sock");
    ASSERT_TRUE(d) << read_bytes(err);
  }
  auto commit = std::async(std::launch::async,
                           [&] { return api->call_when_ready("POST", "/mcp/file/commit", text_box_commit(deck, "Written whole")); });
  ASSERT_TRUE(eventually([&] { return holding(err); }, 30s)) << read_bytes(err);
  switch (GetParam().kind) {
    case StopKind::sigterm: hub->signal(SIGTERM); break;
    case StopKind::sighup: hub->signal(SIGHUP); break;
    case StopKind::tray_quit: ASSERT_TRUE(d->request(Json{{"op", "menu_click"}, {"id", "quit_app"}})); break;
  }
  // Once the stop began, a request is not carried out: refused with its reason, or not taken.
  std::this_thread::sleep_for(200ms);
  const e2e::HttpAnswer late = api->call("POST", "/mcp/file/commit", text_box_commit(deck, "Sent too late"));
  EXPECT_TRUE(late.status == 0 || late.status == 503) << late.status << " " << late.body;

  const e2e::HttpAnswer answer = commit.get();
  EXPECT_EQ(answer.status, 200) << answer.body << "\n" << read_bytes(err);
  const auto reply = base::json::parse(answer.body);
  ASSERT_TRUE(reply && reply->is_object()) << answer.body;
  EXPECT_EQ(reply->value("written", false), true) << answer.body;
  EXPECT_EQ(hub->wait(30s), 0) << read_bytes(err);
  EXPECT_EQ(temporaries_in(deck.parent_path()), std::vector<std::string>{});
  const std::string slide = slide_xml(deck);
  EXPECT_NE(slide.find("Written whole"), std::string::npos) << slide;
  EXPECT_EQ(slide.find("Sent too late"), std::string::npos) << slide;
}

INSTANTIATE_TEST_SUITE_P(Stops, HubStopDuringCommit,
                         ::testing::Values(StopCase{"Sigterm", StopKind::sigterm}, StopCase{"Sighup", StopKind::sighup},
                                           StopCase{"TrayQuit", StopKind::tray_quit}),
                         [](const auto& info) { return std::string(info.param.name); });

using HubWriteSignals = HubStopDuringCommit;

// A write that would outlast the stop's bound is called off before it replaces the deck, and its
// request is answered so within the bound: the Hub ends on time and nobody is left guessing.
TEST_F(HubWriteSignals, AStopDuringAWriteLongerThanItsBoundIsAnsweredNotWritten) {
  const std::string old = large_deck(64u << 10);
  const fs::path deck = deck_in_home(old);
  const fs::path err = logs_.path() / "err.txt";
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, held_env(30s), home_.path(), err);
  ASSERT_TRUE(api) << read_bytes(err);
  auto commit = std::async(std::launch::async,
                           [&] { return api->call_when_ready("POST", "/mcp/file/commit", text_box_commit(deck, "Too late")); });
  ASSERT_TRUE(eventually([&] { return holding(err); }, 30s)) << read_bytes(err);
  const auto signalled = std::chrono::steady_clock::now();
  hub->signal(SIGTERM);
  const e2e::HttpAnswer answer = commit.get();
  expect_called_off(answer, err);
  EXPECT_NE(answer.body.find("the Hub is stopping; "), std::string::npos) << answer.body;
  expect_ended_untouched(*hub, signalled, deck, old, err);
}

// A commit still in its edits when the stop calls the writes off is answered "not written" at
// once, as is the one that waits behind it for its turn, and neither edits on: the Hub ends within
// the bound, the deck as it was.
TEST_F(HubWriteSignals, AStopDuringAnUpdateWhoseWriteHasNotBegunIsAnsweredNotWrittenWithinTheBound) {
  const std::string old = large_deck(64u << 10);
  const fs::path deck = deck_in_home(old);
  const fs::path err = logs_.path() / "err.txt";
  Env env = held_env(0ms);
  env["HALVESTROM_TEST_EDIT_HOLD_MS"] = "30000";
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, env, home_.path(), err);
  ASSERT_TRUE(api) << read_bytes(err);
  auto editing = std::async(std::launch::async,
                            [&] { return api->call_when_ready("POST", "/mcp/file/commit", text_box_commit(deck, "First")); });
  ASSERT_TRUE(eventually([&] { return read_bytes(err).find("commit: holding the edits") != std::string::npos; }, 30s))
      << read_bytes(err);
  auto waiting = std::async(std::launch::async,
                            [&] { return api->call("POST", "/mcp/file/commit", text_box_commit(deck, "Second")); });
  std::this_thread::sleep_for(200ms);  // the second waits for the first's turn to end
  const auto signalled = std::chrono::steady_clock::now();
  hub->signal(SIGTERM);
  for (auto* call : {&editing, &waiting}) expect_called_off(call->get(), err);
  // Both are answered within the bound, before the Hub has finished ending.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 6s);
  expect_ended_untouched(*hub, signalled, deck, old, err);
}

TEST_F(HubWriteSignals, SigpipeAndAClosedStderrNeitherEndTheHubNorStopItsCommit) {
  const fs::path deck = deck_in_home(large_deck(64u << 10));
  const fs::path decks = deck.parent_path();
  // The Hub's stderr is a pipe whose reader goes away (as `pelnor 2>&1 | tee hub.log` with tee ended).
  const fs::path fifo = logs_.path() / "stderr.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  base::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader);
  e2e::HubRun hub(held_env(800ms), fifo);
  const auto api = e2e::wait_for_local_api(home_.path(), 15s);
  ASSERT_TRUE(api);
  reader.reset();
  auto commit = std::async(std::launch::async,
                           [&] { return api->call_when_ready("POST", "/mcp/file/commit", text_box_commit(deck, "Written whole")); });
  std::this_thread::sleep_for(300ms);
  hub.signal(SIGPIPE);
  const e2e::HttpAnswer answer = commit.get();
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_TRUE(hub.running());
  EXPECT_EQ(api->call("GET", "/mcp/port").status, 200);
  EXPECT_NE(slide_xml(deck).find("Written whole"), std::string::npos);
  EXPECT_EQ(temporaries_in(decks), std::vector<std::string>{});
  EXPECT_EQ(hub.stop(30s), 0);
}

TEST_F(HubWriteSignals, AWritePastTheFileSizeLimitFailsAndLeavesTheDeckWhole) {
  const std::string old = large_deck(8u << 20);
  const fs::path deck = deck_in_home(old);
  const fs::path decks = deck.parent_path();
  const fs::path err = logs_.path() / "err.txt";
  // At most 4096 blocks (2 or 4 MiB, as the shell counts them) a file: the deck's new bytes exceed it.
  e2e::Child hub("/bin/sh", {"-c", "ulimit -f 4096 && exec \"$0\"", PELNOR_BINARY}, held_env(0ms), {.stderr_file = err});
  const auto api = e2e::wait_for_local_api(home_.path(), 15s);
  ASSERT_TRUE(api) << read_bytes(err);
  const e2e::HttpAnswer answer = api->call_when_ready("POST", "/mcp/file/commit", text_box_commit(deck, "Too large"));
  // Read as the other errors of a write are: a refusal that says nothing was written.
  EXPECT_EQ(answer.status, 422) << answer.body;
  const auto refused = base::json::parse(answer.body);
  ASSERT_TRUE(refused && refused->is_object()) << answer.body;
  const std::string why = refused->value("refused", "");
  EXPECT_NE(why.find("cannot be written: the file would be larger than the Hub may write there (File too large); "
                     "nothing was written."),
            std::string::npos)
      << answer.body;
  EXPECT_TRUE(hub.running()) << read_bytes(err);
  EXPECT_TRUE(read_bytes(deck) == old);
  EXPECT_EQ(temporaries_in(decks), std::vector<std::string>{});
  EXPECT_EQ(hub.stop(30s), 0) << read_bytes(err);
}

// The adapter on pipes of the test's: messages go in one by one, replies land in a file.
class AdapterOnPipes {
 public:
  // With `replies_on_a_pipe`, the replies go to a pipe that nobody reads, which go_away() closes.
  AdapterOnPipes(const fs::path& home, const fs::path& out, bool replies_on_a_pipe = false) : out_(out) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    base::UniqueFd read_end(fds[0]);
    in_ = base::UniqueFd(fds[1]);
    base::UniqueFd out_fd;
    if (replies_on_a_pipe) {
      if (::pipe2(fds, O_CLOEXEC) != 0) return;
      replies_ = base::UniqueFd(fds[0]);
      out_fd = base::UniqueFd(fds[1]);
    } else {
      out_fd = base::UniqueFd(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    }
    platform::SpawnOptions options;
    options.argv = {PELNOR_BINARY, "--mcp"};
    options.env = e2e::adapter_environment(home);
    options.stdin_fd = read_end.get();
    options.stdout_fd = out_fd.get();
    if (auto child = platform::spawn_process(options)) child_.emplace(std::move(*child));
  }
  bool started() const { return child_.has_value() && in_; }
  void send(const Json& message) {
    const std::string line = message.dump() + "\n";
    (void)base::write_all(in_.get(), line);
  }
  // The reply to request `id`, once it is there within `limit`; null otherwise.
  Json reply_to(int id, std::chrono::milliseconds limit) const {
    Json found;
    eventually(
        [&] {
          const std::string text = read_bytes(out_);
          std::size_t at = 0;
          while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos) break;
            auto parsed = base::json::parse(text.substr(at, end - at));
            if (parsed && parsed->is_object() && parsed->value("id", -1) == id) found = *parsed;
            at = end + 1;
          }
          return !found.is_null();
        },
        limit);
    return found;
  }
  // Ends the input and gives the exit code.
  int finish() {
    in_.reset();
    return child_ ? child_->wait() : -1;
  }
  // As an assistant that ends: its end of both pipes closes.
  void go_away() {
    in_.reset();
    replies_.reset();
  }
  // As an assistant that stops reading the replies and leaves its input open.
  void stop_reading() { replies_.reset(); }
  // As an assistant's host that kills the adapter when it ends.
  void kill() {
    if (child_) child_->kill_now();
  }

 private:
  fs::path out_;
  base::UniqueFd in_, replies_;
  std::optional<platform::ChildProcess> child_;
};

// An update cancelled while its commit waits, before it replaces the deck (its write held, or
// the deck held by another program), or whose assistant goes away meanwhile (both its pipes
// closed, only the reading end of its replies, or the adapter killed with it), is dropped by the
// Hub once the adapter lets its request go: no reply, the next call answered, nothing written,
// and the Hub's log says so.
TEST_F(HubWriteSignals, ACancelledUpdateThatWaitsIsDroppedUnwritten) {
  enum class Gone { no, both_pipes, reading_end, killed };
  struct Case {
    const char* what;
    bool locked_elsewhere;
    Gone gone;
  };
  for (const Case& c : {Case{"its write held", false, Gone::no}, Case{"another program holds the deck", true, Gone::no},
                        Case{"the assistant goes away while another program holds the deck", true, Gone::both_pipes},
                        Case{"the assistant stops reading while another program holds the deck", true,
                             Gone::reading_end},
                        Case{"the adapter is killed while another program holds the deck", true, Gone::killed}}) {
    SCOPED_TRACE(c.what);
    const bool locked_elsewhere = c.locked_elsewhere;
    const bool assistant_goes_away = c.gone != Gone::no;
    const fs::path deck = deck_in_home(large_deck(64u << 10));
    const std::string before = read_bytes(deck);
    const std::string run = c.gone == Gone::reading_end ? "unread"
                            : c.gone == Gone::killed    ? "killed"
                            : assistant_goes_away       ? "gone"
                            : locked_elsewhere          ? "locked"
                                                        : "held";
    const fs::path err = logs_.path() / ("err-" + run + ".txt");
    // (flock -o: the lock stays with flock itself, and goes when it is killed.)
    std::optional<e2e::Child> holder;
    if (locked_elsewhere) {
      holder.emplace("/usr/bin/flock", std::vector<std::string>{"-o", deck.string(), "sleep", "30"}, Env{},
                     e2e::Child::Output{.stderr_file = logs_.path() / "holder.txt"});
      const auto held = [&] {
        base::UniqueFd fd(::open(deck.c_str(), O_RDONLY | O_CLOEXEC));
        return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      };
      ASSERT_TRUE(eventually(held, 10s));
    }
    std::optional<e2e::HubRun> hub;
    ASSERT_TRUE(e2e::start_hub(hub, held_env(locked_elsewhere ? 0ms : 1500ms), home_.path(), err)) << read_bytes(err);
    AdapterOnPipes adapter(home_.path(), logs_.path() / ("adapter-out-" + run + ".txt"), assistant_goes_away);
    ASSERT_TRUE(adapter.started());
    const Json edit{{"slide", 1}, {"ops", Json::array({Json{{"op", "add_text_box"}, {"text", "Cancelled"}}})}};
    adapter.send(Json{{"jsonrpc", "2.0"},
                      {"id", 2},
                      {"method", "tools/call"},
                      {"params", Json{{"name", "update_presentation"},
                                      {"arguments", Json{{"file_path", deck.string()}, {"edits", Json::array({edit})}}}}}});
    const auto waiting = [&] {
      return locked_elsewhere ? read_bytes(err).find(" is held by another writer") != std::string::npos : holding(err);
    };
    ASSERT_TRUE(eventually(waiting, 30s)) << read_bytes(err);
    if (c.gone == Gone::both_pipes) {
      adapter.go_away();
    } else if (c.gone == Gone::reading_end) {
      adapter.stop_reading();
    } else if (c.gone == Gone::killed) {
      adapter.kill();
    } else {
      adapter.send(Json{{"jsonrpc", "2.0"},
                        {"method", "notifications/cancelled"},
                        {"params", Json{{"requestId", 2}, {"reason", "the user pressed stop"}}}});
      adapter.send(Json{{"jsonrpc", "2.0"}, {"id", 3}, {"method", "ping"}});
      EXPECT_FALSE(adapter.reply_to(3, 10s).is_null());
    }
    EXPECT_TRUE(eventually([&] { return read_bytes(err).find("was dropped before its write") != std::string::npos; }, 10s))
        << read_bytes(err);
    holder.reset();  // the lock goes with its holder
    // Past the held write and the lock's end: a write that was not dropped has replaced the deck.
    if (assistant_goes_away) {
      std::this_thread::sleep_for(3s);
    } else {
      EXPECT_TRUE(adapter.reply_to(2, 3s).is_null()) << adapter.reply_to(2, 0ms).dump();
    }
    EXPECT_TRUE(read_bytes(deck) == before) << slide_xml(deck);
    EXPECT_EQ(adapter.finish(), c.gone == Gone::killed ? 128 + SIGKILL : 0);
    EXPECT_EQ(hub->stop(30s), 0);
  }
}

// A client that shuts its sending side once its commit is sent (an orderly half-close) still
// reads: the commit, held in the middle, is written and answered.
TEST_F(HubWriteSignals, AHalfClosedCommitIsWrittenAndAnswered) {
  const fs::path deck = deck_in_home(large_deck(64u << 10));
  const fs::path err = logs_.path() / "err.txt";
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, held_env(1500ms), home_.path(), err);
  ASSERT_TRUE(api) << read_bytes(err);
  // Ready once it answers a dry run.
  const std::string dry = Json{{"file_path", deck.string()}, {"dry_run", true},
                               {"slide_edits", Json::parse(text_box_commit(deck, "x"))["slide_edits"]}}
                              .dump();
  ASSERT_EQ(api->call_when_ready("POST", "/mcp/file/commit", dry).status, 200) << read_bytes(err);

  const std::string body = text_box_commit(deck, "Written after a half-close");
  const std::string request = "POST /mcp/file/commit HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Halvestrom-Token: " + api->token +
                              "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  base::UniqueFd fd(testing::connect_loopback(api->port));
  ASSERT_TRUE(fd);
  ASSERT_TRUE(base::write_all(fd.get(), request));
  ASSERT_EQ(::shutdown(fd.get(), SHUT_WR), 0);
  std::string raw;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd.get(), buf, sizeof buf, 0)) > 0) raw.append(buf, static_cast<std::size_t>(n));
  EXPECT_TRUE(holding(err)) << read_bytes(err);
  const e2e::HttpAnswer answer = e2e::http_answer(raw);
  EXPECT_EQ(answer.status, 200) << raw;
  EXPECT_NE(slide_xml(deck).find("Written after a half-close"), std::string::npos) << answer.body;
  EXPECT_EQ(hub->stop(30s), 0) << read_bytes(err);
}

TEST_F(HubProcess, AStartRemovesWhatInterruptedWritesLeftBesideTheDecksOfRecentFiles) {
  const fs::path decks = home_.path() / "decks";
  fs::create_directories(decks);
  testing::write_bytes(decks / "deck.pptx", "deck");
  fs::create_directories(home_.path() / "app-data");
  testing::write_bytes(home_.path() / "app-data" / "recent-presentations.json",
                       Json::array({Json{{"id", "c2050352d6"}, {"path", (decks / "deck.pptx").string()},
                                         {"opened_at_ms", 1}}})
                           .dump());
  const std::string uuid = "0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65";
  const fs::path left = decks / (".deck.pptx.halvestrom-" + uuid + ".tmp");
  const fs::path writing = decks / ".deck.pptx.halvestrom-1b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp";
  const fs::path unknown = decks / (".other.pptx.halvestrom-" + uuid + ".tmp");  // no file the Hub knows
  for (const fs::path& p : {left, writing, unknown}) testing::write_bytes(p, "a copy");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  fs::last_write_time(left, old);
  fs::last_write_time(unknown, old);

  Process hub({"--silent-boot"}, eval_env(), logs_.path());
  ASSERT_TRUE(eventually([&] { return port_file_written(); }, 10s)) << hub.stderr_text();
  EXPECT_TRUE(eventually([&] { return !fs::exists(left); }, 10s));
  EXPECT_TRUE(fs::exists(writing));  // perhaps another Hub's write under way
  EXPECT_TRUE(fs::exists(unknown));
  EXPECT_EQ(read_bytes(decks / "deck.pptx"), "deck");
  hub.signal(SIGTERM);
  EXPECT_EQ(hub.wait(10s), 0);
}

// A commit killed while it writes leaves its temporary, a copy as large as the deck: the next
// start of the Hub takes it back at once, though it is young and the deck is not among Recent
// files, and leaves a temporary that is not its own.
TEST_F(HubProcess, AStartRemovesTheTemporaryOfACommitKilledWhileItWrote) {
  const std::string old = large_deck(64u << 20);
  const fs::path deck = deck_in_home(old);
  const fs::path decks = deck.parent_path();
  const fs::path foreign = decks / ".deck.pptx.halvestrom-0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp";
  testing::write_bytes(foreign, "another program's write under way");
  Env env = try_out_env(home_.path());
  const fs::path err = logs_.path() / "err.txt";
  const std::string body = text_box_commit(deck, "Killed");
  const auto ours = [&] {
    std::vector<std::string> found = temporaries_in(decks);
    std::erase(found, foreign.filename().string());
    return found;
  };
  // The kill lands while the temporary is there (a write of 64 MiB takes its time; tried again
  // in the rare run where the write ended first).
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 3 && left.empty(); ++attempt) {
    std::optional<e2e::HubRun> hub;
    const auto api = e2e::start_hub(hub, env, home_.path(), err);
    ASSERT_TRUE(api) << read_bytes(err);
    auto commit = std::async(std::launch::async, [&] { return api->call_when_ready("POST", "/mcp/file/commit", body); });
    const bool writing = eventually([&] { return !ours().empty(); }, 30s, [] { std::this_thread::sleep_for(1ms); });
    hub->signal(SIGKILL);
    EXPECT_EQ(hub->wait(10s), 128 + SIGKILL);
    commit.wait();
    ASSERT_TRUE(writing) << read_bytes(err);
    left = ours();
    if (left.empty()) testing::write_bytes(deck, old);
  }
  ASSERT_EQ(left.size(), 1u) << "every write ended before its kill";

  std::optional<e2e::HubRun> hub;
  ASSERT_TRUE(e2e::start_hub(hub, env, home_.path(), err)) << read_bytes(err);
  EXPECT_TRUE(eventually([&] { return ours().empty(); }, 10s)) << left.front();
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(read_bytes(deck) == old);
  hub->signal(SIGTERM);
  EXPECT_EQ(hub->wait(10s), 0) << read_bytes(err);
}

// Two Hubs (two homes) send one update of one deck at the same moment: the later write sees the
// earlier one and answers the conflict, or both edits are in the deck; never two "written" with
// one edit gone. Each write is held, so that both are under way together.
TEST_F(HubProcess, TwoHubsUpdatingOneDeckAtOnceKeepBothEditsOrAnswerOneConflict) {
  const fs::path deck = deck_in_home(large_deck(64u << 10));
  testing::TempDir other_home;
  std::optional<e2e::HubRun> hubs[2];
  std::optional<e2e::LocalApi> apis[2];
  const fs::path homes[2] = {home_.path(), other_home.path()};
  for (int i = 0; i < 2; ++i) {
    Env env = try_out_env(homes[i]);
    env["HALVESTROM_TEST_COMMIT_HOLD_MS"] = "1000";
    apis[i] = e2e::start_hub(hubs[i], env, homes[i], logs_.path() / ("err-" + std::to_string(i) + ".txt"));
    ASSERT_TRUE(apis[i]) << read_bytes(logs_.path() / ("err-" + std::to_string(i) + ".txt"));
  }
  const auto body = [&](std::string_view text) { return text_box_commit(deck, text); };
  const std::string texts[2] = {"Edit of the first Hub", "Edit of the second Hub"};
  std::future<e2e::HttpAnswer> commits[2];
  for (int i = 0; i < 2; ++i) {
    commits[i] = std::async(std::launch::async, [&, i] { return apis[i]->call_when_ready("POST", "/mcp/file/commit", body(texts[i])); });
  }
  int written = 0;
  for (int i = 0; i < 2; ++i) {
    const e2e::HttpAnswer answer = commits[i].get();
    SCOPED_TRACE(answer.body);
    if (answer.status == 200) {
      ++written;
      continue;
    }
    EXPECT_EQ(answer.status, 409);
    EXPECT_NE(answer.body.find("changed on disk while the commit ran; nothing was written"), std::string::npos);
  }
  for (auto& hub : hubs) {
    hub->signal(SIGTERM);
    EXPECT_EQ(hub->wait(10s), 0);
  }
  std::string slide;
  for (const auto& [name, bytes] : testing::zip_fixture_entries(read_bytes(deck))) {
    if (name == "ppt/slides/slide1.xml") slide = bytes;
  }
  EXPECT_GE(written, 1);
  int kept = 0;
  for (const std::string& text : texts) kept += slide.find(text) != std::string::npos ? 1 : 0;
  EXPECT_EQ(kept, written) << slide;
  EXPECT_EQ(temporaries_in(deck.parent_path()), std::vector<std::string>{});
}

// Makes `folder` take new files but let none go (append-only), or lets it go again; false where
// the file system or the caller's rights do not allow it.
bool set_append_only(const fs::path& folder, bool on) {
  base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// Gives a folder that a test made append-only its rights back, however the test ends.
struct AppendOnlyUndone {
  fs::path folder;
  ~AppendOnlyUndone() { set_append_only(folder, false); }
};

// A write whose folder is made append-only while the write waits (after the commit's first look)
// is refused by the write's own look before it makes its temporary, which such a folder would
// keep: nothing is written and nothing is left beside the deck. (A temporary a folder keeps, of a
// killed write, is taken back while the Hub runs: the test after this one.)
TEST_F(HubProcess, AFolderMadeAppendOnlyWhileTheWriteWaitsIsRefusedAndKeepsNothing) {
  const std::string old = large_deck(64u << 10);
  const fs::path deck = deck_in_home(old);
  const fs::path decks = deck.parent_path();
  if (!set_append_only(decks, true)) GTEST_SKIP() << "no append-only folders here (file system or rights)";
  set_append_only(decks, false);
  const AppendOnlyUndone unlocked{decks};
  Env env = try_out_env(home_.path());
  env["HALVESTROM_TEST_COMMIT_HOLD_MS"] = "1500";
  const fs::path err = logs_.path() / "err.txt";
  std::optional<e2e::HubRun> hub;
  const auto api = e2e::start_hub(hub, env, home_.path(), err);
  ASSERT_TRUE(api) << read_bytes(err);
  const std::string body = text_box_commit(deck, "Refused");
  auto commit = std::async(std::launch::async, [&] { return api->call_when_ready("POST", "/mcp/file/commit", body); });
  ASSERT_TRUE(eventually([&] { return read_bytes(err).find("commit: holding the write") != std::string::npos; }, 20s))
      << read_bytes(err);
  ASSERT_TRUE(set_append_only(decks, true));
  const e2e::HttpAnswer answer = commit.get();
  EXPECT_GE(answer.status, 400) << answer.body;
  EXPECT_NE(answer.body.find("is append-only (chattr +a), so no file in it can be replaced; nothing was written"),
            std::string::npos) << answer.body;
  EXPECT_EQ(temporaries_in(decks).size(), 0u);
  EXPECT_TRUE(read_bytes(deck) == old);
  set_append_only(decks, false);
  EXPECT_TRUE(eventually([&] { return temporaries_in(decks).empty(); }, 20s)) << read_bytes(err);
  hub->signal(SIGTERM);
  EXPECT_EQ(hub->wait(10s), 0) << read_bytes(err);
}

// The temporary of a killed write that the next start cannot remove (its folder lets nothing
// go) is tried again while the Hub runs, not only at the deck's next write.
TEST_F(HubProcess, ATemporaryTheStartCouldNotRemoveIsTriedAgainWhileTheHubRuns) {
  const std::string old = large_deck(64u << 20);
  const fs::path deck = deck_in_home(old);
  const fs::path decks = deck.parent_path();
  if (!set_append_only(decks, true)) GTEST_SKIP() << "no append-only folders here (file system or rights)";
  set_append_only(decks, false);
  const AppendOnlyUndone unlocked{decks};
  Env env = try_out_env(home_.path());
  const fs::path err = logs_.path() / "err.txt";
  const std::string body = text_box_commit(deck, "Killed");
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 3 && left.empty(); ++attempt) {
    std::optional<e2e::HubRun> hub;
    const auto api = e2e::start_hub(hub, env, home_.path(), err);
    ASSERT_TRUE(api) << read_bytes(err);
    auto commit = std::async(std::launch::async, [&] { return api->call_when_ready("POST", "/mcp/file/commit", body); });
    const bool writing =
        eventually([&] { return !temporaries_in(decks).empty(); }, 30s, [] { std::this_thread::sleep_for(1ms); });
    hub->signal(SIGKILL);
    EXPECT_EQ(hub->wait(10s), 128 + SIGKILL);
    commit.wait();
    ASSERT_TRUE(writing) << read_bytes(err);
    left = temporaries_in(decks);
    if (left.empty()) testing::write_bytes(deck, old);
  }
  ASSERT_EQ(left.size(), 1u) << "every write ended before its kill";

  ASSERT_TRUE(set_append_only(decks, true));
  std::optional<e2e::HubRun> hub;
  ASSERT_TRUE(e2e::start_hub(hub, env, home_.path(), err)) << read_bytes(err);
  EXPECT_TRUE(eventually([&] { return read_bytes(err).find("it is tried again") != std::string::npos; }, 10s))
      << read_bytes(err);
  EXPECT_EQ(temporaries_in(decks), left);
  set_append_only(decks, false);
  EXPECT_TRUE(eventually([&] { return temporaries_in(decks).empty(); }, 20s)) << read_bytes(err);
  EXPECT_TRUE(read_bytes(deck) == old);
  hub->signal(SIGTERM);
  EXPECT_EQ(hub->wait(10s), 0) << read_bytes(err);
}

TEST_F(HubProcess, AStartRemovesDryRunPreviewsADayOld) {
  Env env = eval_env();
  env["XDG_RUNTIME_DIR"] = (home_.path() / "run").string();
  const fs::path folder = home_.path() / "run" / "pelnor";
  fs::create_directories(folder);
  const fs::path old = folder / "halvestrom-dry-run-0b8f2c1e.png";
  const fs::path fresh = folder / "halvestrom-dry-run-1b8f2c1e.png";
  for (const fs::path& p : {old, fresh}) testing::write_bytes(p, "png");
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
  fs::last_write_time(fresh, fs::file_time_type::clock::now() - std::chrono::hours(23));

  Process hub({"--silent-boot"}, env, logs_.path());
  ASSERT_TRUE(eventually([&] { return port_file_written(); }, 10s)) << hub.stderr_text();
  EXPECT_TRUE(eventually([&] { return !fs::exists(old); }, 10s));
  EXPECT_TRUE(fs::exists(fresh));  // the reply that named it may still be read
  hub.signal(SIGTERM);
  EXPECT_EQ(hub.wait(10s), 0);
}

TEST_F(HubProcess, NormalStartShowsTheControlPanelAndOutlivesItsWindows) {
  Process hub({}, eval_env(), logs_.path());
  ASSERT_TRUE(eventually([&] { return port_file_written(); }, 10s)) << hub.stderr_text();
  auto d = driver(home_.path() / "shell-driver.sock");
  ASSERT_TRUE(d);
  const Json panel = show_control_panel(*d);
  ASSERT_FALSE(panel.is_null());
  EXPECT_EQ(panel["page"], "control-panel.html");
  EXPECT_EQ(panel["status"], 200);
  EXPECT_EQ(panel["visible"], true);
  EXPECT_FALSE(windows(*d).empty());

  for (const Json& w : windows(*d)) ASSERT_TRUE(d->request(Json{{"op", "close"}, {"label", w["label"]}}));
  // Closing the control panel, a persistent popover, only hides it.
  EXPECT_TRUE(eventually(
      [&] {
        for (const Json& w : windows(*d)) {
          if (w["visible"] == true) return false;
        }
        return true;
      },
      5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(hub.running()) << "closing every window must not end the Hub";

  // A port file that names another port stays when the Hub ends.
  std::ofstream(port_file(), std::ios::trunc) << "1\n";
  hub.signal(SIGTERM);
  EXPECT_EQ(hub.wait(10s), 0);
  EXPECT_EQ(read_bytes(port_file()), "1\n");
}

TEST_F(HubProcess, StatusReportAndAdapterNeverStartTheHub) {
  Process status({"--status"}, eval_env(), logs_.path());
  EXPECT_EQ(status.wait(10s), 1);
  Process adapter({"--mcp"}, eval_env(), logs_.path());
  EXPECT_EQ(adapter.wait(10s), 0) << adapter.stderr_text();
  Env env = eval_env();
  env["HALVESTROM_MCP_MODE"] = "YES";
  Process adapter_by_env({}, env, logs_.path());
  EXPECT_EQ(adapter_by_env.wait(10s), 0);
  EXPECT_FALSE(fs::exists(port_file()));
}

TEST_F(HubProcess, NoHomeFolderIsFatal) {
  Env env = eval_env();
  env["HALVESTROM_EVAL"] = std::nullopt;
  env["HOME"] = std::nullopt;
  env["USERPROFILE"] = std::nullopt;
  env["XDG_DATA_HOME"] = (home_.path() / "data").string();
  env["XDG_RUNTIME_DIR"] = (home_.path() / "run").string();
  fs::create_directories(home_.path() / "run");
  fs::permissions(home_.path() / "run", fs::perms::owner_all);
  Process hub({"--silent-boot"}, env, logs_.path());
  EXPECT_EQ(hub.wait(10s), 101);
  EXPECT_NE(hub.stderr_text().find("neither HOME nor USERPROFILE is set"), std::string::npos) << hub.stderr_text();
}

TEST_F(HubProcess, SecondLaunchHandsOverOutsideEvaluationMode) {
  const fs::path user = home_.path() / "user";
  fs::create_directories(user);
  fs::create_directories(home_.path() / "run");
  fs::permissions(home_.path() / "run", fs::perms::owner_all);
  const fs::path socket = home_.path() / "driver.sock";
  Env env = eval_env();
  env["HALVESTROM_EVAL"] = std::nullopt;
  env["HALVESTROM_HOME"] = std::nullopt;
  env["HOME"] = user.string();
  env["XDG_DATA_HOME"] = (home_.path() / "data").string();
  env["XDG_RUNTIME_DIR"] = (home_.path() / "run").string();
  const fs::path port = user / ".pelnor" / "mcp-port";

  Env first_env = env;
  first_env["HALVESTROM_SHELL_DRIVER"] = socket.string();
  Process first({"--silent-boot"}, first_env, logs_.path());
  ASSERT_TRUE(eventually([&] { return read_bytes(port).ends_with("\n"); }, 10s)) << first.stderr_text();
  auto d = driver(socket);
  ASSERT_TRUE(d);

  // A silent second launch refreshes the port file at once and shows nothing.
  fs::remove(port);
  Process silent({"--silent-boot"}, env, logs_.path());
  EXPECT_EQ(silent.wait(10s), 0) << silent.stderr_text();
  // The first instance rewrites the file on its own loop once the hand-over reaches it.
  EXPECT_TRUE(eventually([&] { return fs::exists(port); }, 5s));
  EXPECT_TRUE(windows(*d).empty());

  Process second({}, env, logs_.path());
  EXPECT_EQ(second.wait(10s), 0) << second.stderr_text();
  // The hand-over opens the control panel.
  EXPECT_FALSE(show_control_panel(*d).is_null());
  EXPECT_TRUE(first.running());
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(10s), 0);
}

}  // namespace
}  // namespace pelnor

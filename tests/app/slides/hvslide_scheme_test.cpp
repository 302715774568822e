// The hvslide scheme: the address grammar, every answer's status, headers and body, and the
// render pool that bounds how many pictures are drawn at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/shell/app.h"
#include "platform/shell/script.h"
#include "slide-editor/render/state.h"
#include "slides/hvslide_protocol.h"
#include "slides/render_pool.h"
#include "slides/slide_render.h"
#include "tests/app/slides/preview_decks.h"

namespace pelnor::slides {
namespace {

using preview_test::deck_bytes;
using preview_test::png_width;

// An empty want means the address is refused. A bad path is refused, whereas a bad width only
// falls back to 960.
TEST(PreviewHvslideScheme, ParsesPathAndQueryByteForByte) {
  struct Case {
    std::string path;
    std::optional<std::string> query;
    std::optional<SlideRequest> want;
  };
  const std::string r = "00ff00ff00ff00ff";
  // An empty rev stands for the usual revision r, so only the row with another revision has to
  // name it.
  const auto req = [&](std::uint64_t i, std::uint32_t w, std::string rev = "") {
    return SlideRequest{rev.empty() ? r : rev, i, w};
  };
  // Extra slashes are skipped before the revision but nowhere else, one plus sign may precede a
  // number, and %2F is not decoded. The first w in the query decides, even when it is empty:
  // w=&w=300 gives 960. Numbers that overflow do not wrap: an index above 18446744073709551615 is
  // refused, and a width above 4294967295 gives 960. A width of 0 passes here and is only raised
  // when the picture is answered.
  const std::vector<Case> cases = {
      {"/" + r + "/0.png", "w=800", req(0, 800)},
      {"/" + r + "/0.png", std::nullopt, req(0, 960)},
      {"//" + r + "/0.png", std::nullopt, req(0, 960)},
      {"/" + r + "//0.png", std::nullopt, std::nullopt},
      {"/" + r + "/0.png/", std::nullopt, std::nullopt},
      {"/" + r + "/+2.png", "w=+300", req(2, 300)},
      {"/" + r + "/2.PNG", std::nullopt, std::nullopt},
      {"/" + r + "/two.png", std::nullopt, std::nullopt},
      {"/" + r + "/.png", std::nullopt, std::nullopt},
      {"/" + r + "/+.png", std::nullopt, std::nullopt},
      {"/" + r + "/-1.png", std::nullopt, std::nullopt},
      {"/" + r + "/++1.png", std::nullopt, std::nullopt},
      {"/" + r + "/0.png", "x=1&w=300&w=500", req(0, 300)},
      {"/" + r + "/0.png", "w=&w=300", req(0, 960)},
      {"/" + r + "/0.png", "w=abc", req(0, 960)},
      {"/" + r + "/0.png", "w=0", req(0, 0)},
      {"/" + r + "/0.png", "w=99999999999", req(0, 960)},
      {"/" + r + "/0.png", "w=4294967295", req(0, 4294967295u)},
      {"/" + r + "/0.png", "ww=5", req(0, 960)},
      {"/" + r + "/99999999999999999999.png", std::nullopt, std::nullopt},
      {"/" + r + "/18446744073709551615.png", std::nullopt, req(18446744073709551615ull, 960)},
      {"/ABCdef/1.png", std::nullopt, req(1, 960, "ABCdef")},
      {"/" + r + "%2F0.png", std::nullopt, std::nullopt},
      {"/xyz/0.png", std::nullopt, std::nullopt},
      {"//0.png", std::nullopt, std::nullopt},
      {"/", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The view points into the case's own string, which outlives the call. A missing query is
    // passed as nullopt, not as an empty text.
    const auto got = slide_request_parse(c.path, c.query ? std::optional<std::string_view>(*c.query) : std::nullopt);
    EXPECT_EQ(got, c.want) << c.path << "?" << c.query.value_or("(none)");
  }
}

// The scheme and host are dropped in each form of address. A bare question mark gives an empty
// query, while no question mark gives none, and a missing path becomes a single slash.
TEST(PreviewHvslideScheme, SplitsAnAddressIntoPathAndQuery) {
  using Split = std::pair<std::string, std::optional<std::string>>;
  EXPECT_EQ(scheme_address_split("hvslide://localhost/ab/0.png?w=1"), (Split{"/ab/0.png", "w=1"}));
  EXPECT_EQ(scheme_address_split("http://hvslide.localhost/ab/0.png"), (Split{"/ab/0.png", std::nullopt}));
  EXPECT_EQ(scheme_address_split("hvslide:/ab/0.png?"), (Split{"/ab/0.png", ""}));
  EXPECT_EQ(scheme_address_split("hvslide://localhost"), (Split{"/", std::nullopt}));
  EXPECT_EQ(scheme_address_split("hvslide://localhost?w=5"), (Split{"/", "w=5"}));
}

class PreviewHvslideAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    auto deck = store_.load(deck_bytes(3, "answers"));
    ASSERT_TRUE(deck) << deck.error();
    // The deck's id is the revision that the addresses below carry.
    rev_ = (*deck)->summary.id;
  }
  // Calls the answer function directly with the fixture's own store, so no shell or process-wide
  // store is involved.
  platform::SchemeResponse get(const std::string& address) {
    platform::SchemeRequest request;
    request.url = address;
    return hvslide_answer(store_, request);
  }
  static std::string body(const platform::SchemeResponse& r) { return std::string(r.body.begin(), r.body.end()); }

  SlideStore store_;
  std::string rev_;
};

TEST_F(PreviewHvslideAnswers, EveryAnswerCarriesItsStatusHeadersAndBody) {
  const std::map<std::string, std::string> text_headers{{"Access-Control-Allow-Origin", "*"},
                                                        {"Content-Type", "text/plain; charset=utf-8"}};
  // An address names a revision, so its picture can be cached for long: 31536000 seconds are 365
  // days.
  const std::map<std::string, std::string> png_headers{{"Access-Control-Allow-Origin", "*"},
                                                       {"Cache-Control", "max-age=31536000, immutable"},
                                                       {"Content-Type", "image/png"}};
  struct Case {
    std::string address;
    int status;
    std::string text;     // the body of an error
    std::uint32_t width;  // the PNG's width on success
  };
  const std::string form = "expected /<revision>/<index>.png?w=<pixels>";
  const std::string base = "hvslide://localhost/" + rev_;
  std::string upper = rev_;
  // The inner cast is needed because toupper is undefined for negative char values.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Widths are held between 16 and 4096, so 0 gives 16 and 5000 gives 4096. The deck has three
  // slides, so index 3 is a 404, and the message counts slides from one. For the largest index
  // that number no longer fits in 64 bits and must not wrap to 0. The upper-case revision fits the
  // grammar but matches no loaded deck, hence 404 and not 400.
  const std::vector<Case> cases = {
      {base + "/0.png?w=800", 200, "", 800},
      {base + "/0.png", 200, "", 960},
      {"hvslide://localhost//" + rev_ + "/0.png?w=64", 200, "", 64},
      {base + "/+2.png?w=+300", 200, "", 300},
      {base + "/1.png?w=0", 200, "", 16},
      {base + "/1.png?w=5000", 200, "", 4096},
      {"http://hvslide.localhost/" + rev_ + "/2.png?x=1&w=300&w=500", 200, "", 300},
      {base + "//0.png", 400, form, 0},
      {base + "/0.png/", 400, form, 0},
      {base + "/2.PNG", 400, form, 0},
      {base + "/two.png", 400, form, 0},
      {base + "/99999999999999999999.png", 400, form, 0},
      {"hvslide://localhost/" + rev_ + "%2F0.png", 400, form, 0},
      {base + "/3.png", 404, "the presentation has no slide 4", 0},
      {base + "/18446744073709551615.png", 404, "the presentation has no slide 18446744073709551616", 0},
      {"hvslide://localhost/" + upper + "/0.png", 404, "that revision of the presentation is no longer loaded", 0},
  };
  for (const Case& c : cases) {
    const auto r = get(c.address);
    EXPECT_EQ(r.status, c.status) << c.address;
    if (c.status == 200) {
      // The whole map is compared, so an extra header fails as well as a missing one.
      EXPECT_EQ(r.headers, png_headers) << c.address;
      EXPECT_EQ(png_width(body(r)), c.width) << c.address;
    } else {
      EXPECT_EQ(r.headers, text_headers) << c.address;
      EXPECT_EQ(body(r), c.text) << c.address;
    }
  }
}

// When drawing a slide fails, the page still gets a picture of the width it asked for, but neither
// the page nor the store may keep it.
TEST_F(PreviewHvslideAnswers, ABlankStandInIsAnsweredWithNoStore) {
  SlideStoreSeams seams = SlideStoreSeams::standard();
  // Copied before seams.render is replaced, so the wrapper calls the standard renderer and not
  // itself.
  auto render = seams.render;
  seams.render = [render](const auto& p, std::uint64_t i, const auto& o) {
    // The hook throws inside the renderer, which is expected to turn the fault into a blank
    // picture. It is cleared after the draw because it is shared state that would fail later
    // renders too.
    quarvelin::render::render_test_hooks().before_slide = [](std::uint64_t) { throw std::runtime_error("fault"); };
    auto drawn = render(p, i, o);
    quarvelin::render::render_test_hooks().before_slide = nullptr;
    return drawn;
  };
  SlideStore failing(seams);
  const auto deck = failing.load(deck_bytes(1));
  ASSERT_TRUE(deck);
  platform::SchemeRequest request;
  request.url = "hvslide://localhost/" + (*deck)->summary.id + "/0.png?w=120";
  const auto r = hvslide_answer(failing, request);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.at("Cache-Control"), "no-store");
  EXPECT_EQ(png_width(body(r)), 120u);
  // The blank picture is not counted among the cached ones, so it cannot be served from there
  // later.
  EXPECT_EQ(failing.cached_pictures(), 0u);
}

TEST(PreviewHvslideScheme, TheShellsSchemeIsServedFromTheProcessStore) {
  // The registered handler is given no store, so the deck must be loaded into the process-wide one
  // to be found.
  const auto deck = slide_store().load(deck_bytes(2, "through the shell"));
  ASSERT_TRUE(deck) << deck.error();
  platform::Builder builder;
  builder.register_uri_scheme("hvslide", hvslide_protocol);
  auto app = builder.build(platform::AppContext{});
  ASSERT_TRUE(app) << app.error();
  const platform::ShellScript script(app->handle());
  std::vector<std::thread> pages;
  std::atomic<int> ok{0};
  // Six threads ask at once for two slides in turn, at widths 100 to 105, so no two requests are
  // for the same picture.
  for (int i = 0; i < 6; ++i) {
    // i is captured by value because the loop changes it; the rest is captured by reference and
    // stays alive until the threads are joined below.
    pages.emplace_back([&, i] {
      const auto r = script.fetch("main", "hvslide://localhost/" + (*deck)->summary.id + "/" + std::to_string(i % 2) +
                                              ".png?w=" + std::to_string(100 + i));
      if (r.status == 200) ++ok;
    });
  }
  for (auto& t : pages) t.join();
  EXPECT_EQ(ok, 6);
  EXPECT_EQ(script.fetch("main", "hvslide://localhost/nothing").status, 400);
}

TEST(PreviewRenderPool, SizeFollowsTheMachineWithinTwoAndEight) {
  // A thread count of 0, which the standard library reports when it cannot tell, still gives two
  // threads.
  for (const auto& [threads, size] : std::vector<std::pair<unsigned, std::size_t>>{{0, 2}, {1, 2}, {2, 2}, {5, 5}, {8, 8}, {64, 8}})
    EXPECT_EQ(render_pool_size(threads), size) << threads;
}

TEST(PreviewRenderPool, RunsJobsInOrderWithAtMostItsThreadsAtOnce) {
  std::mutex m;
  std::condition_variable changed;
  std::vector<int> started;
  // Declared outside the pool's block, like the mutex and the list, because jobs use them until
  // the pool's destructor has finished. The mutex guards the flags and the list.
  bool first_may_end = false, second_may_end = false;
  {
    RenderPool pool(2);
    const auto start = [&](int i) {
      std::lock_guard lock(m);
      started.push_back(i);
      changed.notify_all();
    };
    // Takes the flag by reference so that the waiting job sees it change. The wait releases the
    // mutex, which lets other jobs record their start.
    const auto hold = [&](const bool& may_end) {
      std::unique_lock lock(m);
      changed.wait(lock, [&] { return may_end; });
    };
    pool.post([&] { start(0); hold(first_may_end); });
    pool.post([&] { start(1); hold(second_may_end); });
    for (int i = 2; i < 8; ++i) pool.post([&, i] { start(i); });
    // Declared after the pool and so destroyed before it: the mutex is free again when the pool's
    // destructor waits for job 1, which needs it to wake up.
    std::unique_lock lock(m);
    // The time limit makes a pool that never starts both jobs fail the test instead of hanging it.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() == 2; }));
    lock.unlock();
    // The mutex is released during the pause so that a third job, if the pool wrongly started one,
    // could record itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.lock();
    EXPECT_EQ(started.size(), 2u) << "both threads are held: nothing else starts";
    // One thread free: it takes the queued jobs one after the other, first in first out.
    first_may_end = true;
    changed.notify_all();
    // Job 1 still holds its thread, so jobs 2 to 7 all run on the other one, and their recorded
    // order is the order of the queue.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() == 8; }));
    second_may_end = true;
    changed.notify_all();
  }  // the pool runs what is queued before it goes
  ASSERT_EQ(started.size(), 8u);
  // The first two jobs run on different threads and may record themselves in either order, so they
  // are compared as a set. The list is read without the mutex because the pool is gone.
  EXPECT_EQ((std::set<int>{started[0], started[1]}), (std::set<int>{0, 1}));
  EXPECT_EQ(std::vector<int>(started.begin() + 2, started.end()), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace pelnor::slides

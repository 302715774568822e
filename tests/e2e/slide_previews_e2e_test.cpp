// The real executable previews a deck picked from the tray: the Hub window is told to show it,
// loads it for pictures, gets a slide through the hvslide scheme and saves edited bytes with a
// dated backup under the evaluation home.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/encode.h"
#include "hub_process.h"
#include "slide-editor/pptx/tests/package_fixture.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
namespace fx = quarvelin::pptx::fixture;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;

std::string two_slide_deck(const std::string& name) {
  fx::Deck deck;
  deck.slides = {fx::tree(fx::sp(2, "<a:prstGeom prst=\"rect\"/>", name)), fx::tree("")};
  return fx::zip(deck.parts());
}

std::uint32_t png_width(const std::string& png) {
  if (png.size() < 24) return 0;
  std::uint32_t w = 0;
  for (int i = 16; i < 20; ++i) w = (w << 8) | static_cast<std::uint8_t>(png[i]);
  return w;
}

TEST(SlidePreviewsProcess, APickedDeckIsShownDrawnAndSaved) {
  testing::TempDir home, logs, files;
  e2e::Child hub(PELNOR_BINARY, {}, e2e::eval_env(home.path()), {.stderr_file = logs.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(eventually([&] { return testing::read_bytes(home.path() / "mcp-port").ends_with("\n"); }, 15s))
      << hub.stderr_text();
  auto panel = testing::RemotePage::attach(home.path() / "shell-driver.sock", {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();

  const fs::path deck = fs::canonical(files.path()) / "Quarterly.pptx";
  testing::write_bytes(deck, two_slide_deck("before"));
  ASSERT_TRUE((*panel)->request(Json{{"op", "dialog_answer"}, {"kind", "open"}, {"paths", {deck.string()}}}));
  ASSERT_TRUE((*panel)->request(Json{{"op", "menu_click"}, {"id", "tray_pptx_preview"}}));
  const auto opened = (*panel)->wait_for_event("presentation-open", 20s);
  ASSERT_TRUE(opened.has_value()) << hub.stderr_text();
  const std::string ref = opened->payload["preview_ref"];
  EXPECT_EQ(opened->payload["slide"], nullptr);

  const platform::Reply described = (*panel)->call("presentation_deck", Json{{"previewRef", ref}}, std::nullopt, 60s);
  ASSERT_TRUE(described.ok) << described.json;
  const Json deck_json = described.value();
  ASSERT_EQ(deck_json["slides"].size(), 2u);
  const std::string revision = deck_json["revision"];

  const auto picture = (*panel)->request(
      Json{{"op", "fetch"}, {"label", (*panel)->label()}, {"url", "hvslide:/" + revision + "/0.png?w=800"}}, 60s);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  EXPECT_EQ((*picture)["status"], 200);
  EXPECT_EQ((*picture)["headers"]["Content-Type"], "image/png");
  EXPECT_EQ(png_width(base::base64_decode((*picture)["body"].get<std::string>()).value_or("")), 800u);

  const std::string edited = two_slide_deck("after");
  const auto saved = (*panel)->request(Json{{"op", "invoke"},
                                            {"name", "save_presentation_file"},
                                            {"label", (*panel)->label()},
                                            {"body_base64", base::base64_encode(edited)},
                                            {"headers", {{"x-preview-ref", ref}}}},
                                       60s);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_TRUE((*saved)["ok"].get<bool>()) << saved->dump() << hub.stderr_text();
  EXPECT_EQ((*saved)["value"]["saved_path"], deck.string());
  EXPECT_EQ(testing::read_bytes(deck), edited);
  std::size_t backups = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(home.path() / "presentation-backups", ec))
    backups += e.is_regular_file() && e.path().filename().string().find("Quarterly") != std::string::npos;
  EXPECT_GE(backups, 1u);
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor

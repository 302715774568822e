// The PowerPoint add-in's probe over an Office add-in cache, bringing a presentation forward and
// the add-in's install guide.
#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "base/text.h"
#include "bridge/powerpoint_focus.h"
#include "bridge/powerpoint_install_guide.h"
#include "platform/opener.h"
#include "probe_machine.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class BridgeProbesPowerPoint : public ::testing::Test {
 protected:
  bool search() { return pptx_addin_wef_search(machine_.wef(), pptx_addin_needles()); }
  static std::string asset() { return pptx_addin_needles().back(); }
  static std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  }
  void file(const fs::path& path, std::string_view bytes = "x") {
    fs::create_directories(path.parent_path());
    testing::write_bytes(path, bytes);
  }

  base::FakeClock clock_;
  ProbeMachine machine_;
};

TEST_F(BridgeProbesPowerPoint, NeedlesAreTheChannelIdsThenTheAssetIdInLowerCase) {
  const auto needles = pptx_addin_needles();
  ASSERT_GE(needles.size(), 2u);
  EXPECT_EQ(needles.back(), "wa200000000");
  for (const auto& n : needles) EXPECT_EQ(n, base::ascii_lower(n));
}

TEST_F(BridgeProbesPowerPoint, ACacheSearchFindsNamesAndSmallManifestsWithinItsBounds) {
  const std::string id = pptx_addin_needles().front();
  std::string big(262'145, ' ');
  struct Case {
    const char* what;
    std::function<void()> build;
    bool found;
  };
  const Case cases[] = {
      {"no cache folder", [] {}, false},
      {"an entry named by the id in capitals, never read",
       [&] { file(machine_.wef() / "x/Manifests" / (upper(id) + "_1.0"), big); }, true},
      {"the asset id in a file of 262,144 bytes",
       [&] { file(machine_.wef() / "x/Manifests/m.xml", std::string(262'144 - 11, ' ') + upper(asset())); }, true},
      {"the asset id in a file of 262,145 bytes",
       [&] { file(machine_.wef() / "x/Manifests/m.xml", std::string(262'145 - 11, ' ') + asset()); }, false},
      {"a manifest eight levels down", [&] { file(machine_.wef() / "1/2/3/4/5/6/7/Manifests" / id); }, true},
      {"a manifest nine levels down", [&] { file(machine_.wef() / "1/2/3/4/5/6/7/8/Manifests" / id); }, false},
      {"a text outside a manifests folder", [&] { file(machine_.wef() / "x/other/m.xml", asset()); }, false},
      {"a folder never entered", [&] { file(machine_.wef() / "x/AppStates/Manifests" / id); }, false},
      {".DS_Store ignored", [&] { file(machine_.wef() / "x/Manifests/.DS_STORE", asset()); }, false},
      {"a linked manifests folder",
       [&] {
         file(machine_.home() / "elsewhere/Manifests/m.xml", asset());
         fs::create_directories(machine_.wef() / "x");
         fs::create_directory_symlink(machine_.home() / "elsewhere/Manifests", machine_.wef() / "x/Manifests");
       },
       false},
      {"a link's name is still tested",
       [&] {
         fs::create_directories(machine_.wef() / "x/Manifests");
         fs::create_symlink("/nowhere", machine_.wef() / "x/Manifests" / id);
       },
       true},
  };
  for (const Case& c : cases) {
    fs::remove_all(machine_.local());
    fs::remove_all(machine_.home() / "elsewhere");
    c.build();
    EXPECT_EQ(search(), c.found) << c.what;
  }
}

TEST_F(BridgeProbesPowerPoint, TheProbeAsksTheProcessListEvenWithoutLocalAppData) {
  machine_.env().unset("LOCALAPPDATA");
  file(machine_.wef() / "Manifests" / asset());
  machine_.processes->start("POWERPNT.EXE");
  EXPECT_EQ(powerpoint_detect(clock_), (PowerPointStatus{false, true}));
  EXPECT_EQ(machine_.processes->list_count(), 1);

  machine_.env().set("LOCALAPPDATA", machine_.local().string());
  clock_.advance(1s);
  EXPECT_EQ(powerpoint_detect(clock_), (PowerPointStatus{false, true}));
  EXPECT_EQ(machine_.processes->list_count(), 1);
  clock_.advance(1s);
  EXPECT_EQ(powerpoint_detect(clock_), (PowerPointStatus{true, true}));
  EXPECT_EQ(machine_.processes->list_count(), 2);
}

TEST(BridgeProbesFocus, APresentationIdNamesAPath) {
  struct Case {
    std::string id;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/u/Q1%20Plan.pptx", "/home/u/Q1 Plan.pptx"},
      {"file:///C:/Decks/Q1%20Plan.pptx", "/C:/Decks/Q1 Plan.pptx"},
      {"file:///d/Q1%4", "/d/Q1%4"},
      {"file:///d/%FF.pptx", "/d/\uFFFD.pptx"},
      {"  /home/u/deck.pptx  ", "/home/u/deck.pptx"},
      {"C:\\Decks\\plan.pptx", "C:\\Decks\\plan.pptx"},
      {"https://example.com/deck.pptx", std::nullopt},
      {"C:", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(powerpoint_presentation_path(c.id), c.path) << c.id;
}

class BridgeProbesOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::opener();
    platform::set_opener(opener_);
  }
  void TearDown() override { platform::set_opener(previous_); }

  std::shared_ptr<platform::RecordingOpener> opener_ = std::make_shared<platform::RecordingOpener>();
  std::shared_ptr<platform::Opener> previous_;
  testing::TempDir dir_;
};

TEST_F(BridgeProbesOpening, OnlyAnExistingPowerPointFileIsOpened) {
  const fs::path deck = dir_.path() / "Q1 Plan.pptx";
  testing::write_bytes(deck, "deck");
  testing::write_bytes(dir_.path() / "run.sh", "#!/bin/sh\n");
  testing::write_bytes(dir_.path() / "Show.PPSX", "deck");
  fs::create_directories(dir_.path() / "folder.pptx");
  fs::create_symlink(dir_.path() / "run.sh", dir_.path() / "link.pptx");
  const std::string encoded = "file://" + dir_.path().string() + "/Q1%20Plan.pptx";
  struct Case {
    std::optional<std::string> id;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {encoded, deck.string()},
      {deck.string(), deck.string()},
      {(dir_.path() / "Show.PPSX").string(), (dir_.path() / "Show.PPSX").string()},
      {"https://example.com/deck.pptx", std::nullopt},
      {(dir_.path() / "missing.pptx").string(), std::nullopt},
      {(dir_.path() / "folder.pptx").string(), std::nullopt},
      {(dir_.path() / "run.sh").string(), std::nullopt},
      {(dir_.path() / "link.pptx").string(), (dir_.path() / "link.pptx").string()},
      {std::nullopt, std::nullopt},
      {"  ", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string what = c.id.value_or("(absent)");
    opener_ = std::make_shared<platform::RecordingOpener>();
    platform::set_opener(opener_);
    const auto done = focus_powerpoint_presentation("ignored", c.id);
    if (c.opened) {
      EXPECT_TRUE(done.has_value()) << what;
      EXPECT_EQ(opener_->calls(), (std::vector<platform::RecordingOpener::Call>{{"path", *c.opened}})) << what;
    } else {
      EXPECT_EQ(done.error(), "Could not bring that PowerPoint window forward.") << what;
      EXPECT_TRUE(opener_->calls().empty()) << what;
    }
  }
  opener_->fail_with("no desktop");
  EXPECT_EQ(focus_powerpoint_presentation("", deck.string()).error(), "Could not bring that PowerPoint window forward.");
}

// Refuses links, opens files.
class FilesOnlyOpener final : public platform::Opener {
 public:
  base::Status open_url(std::string_view) override { return base::fail("no handler for the link"); }
  base::Status open_path(std::string_view path) override {
    opened.emplace_back(path);
    return {};
  }
  base::Status reveal(std::string_view) override { return base::fail("no"); }
  std::vector<std::string> opened;
};

TEST_F(BridgeProbesOpening, TheGuideOpensTheLinkElseTheGuideFile) {
  const fs::path empty = dir_.path() / "empty", shipped = dir_.path() / "shipped";
  fs::create_directories(empty);
  testing::write_bytes(shipped / std::string(kInstallGuideFile), "pptx");
  const std::vector<fs::path> folders{empty, shipped};

  EXPECT_TRUE(powerpoint_install_guide_open(folders).has_value());
  EXPECT_EQ(opener_->calls(), (std::vector<platform::RecordingOpener::Call>{{"url", std::string(app::kPowerPointInstallLink)}}));

  auto files_only = std::make_shared<FilesOnlyOpener>();
  platform::set_opener(files_only);
  EXPECT_TRUE(powerpoint_install_guide_open(folders).has_value());
  EXPECT_EQ(files_only->opened, (std::vector<std::string>{(shipped / std::string(kInstallGuideFile)).string()}));
  EXPECT_EQ(powerpoint_install_guide_open(std::vector<fs::path>{empty}).error(),
            "PowerPoint install guide is not in this Hub build.");
}

}  // namespace
}  // namespace pelnor::bridge

// Installing the browser extension: the decision over what is installed, who manages Chrome, the
// environment and the per-user policy, and the test browser of the acceptance environment.
#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "bridge/extension_install.h"
#include "platform/opener.h"
#include "probe_machine.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;
using platform::PolicyScope;
using platform::PolicyWriteOutcome;
using Argv = std::vector<std::string>;

const std::string kStorePage = std::string(app::kChromeWebStoreDetailPage) + std::string(app::kBrowserExtensionStoreId);

class BridgeProbesInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::opener();
    platform::set_opener(opener_);
  }
  void TearDown() override { platform::set_opener(previous_); }

  std::string install() {
    auto done = install_chrome_extension(clock_);
    if (!done) return "error: " + done.error();
    return done->path + (done->opened ? " opened" : " unchanged");
  }
  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    for (const auto& c : opener_->calls()) out.push_back(c.kind + " " + c.target);
    return out;
  }
  void acceptance() { machine_.env().set("HALVESTROM_ENV", "acceptance"); }
  fs::path extension_build() {
    const fs::path dist = machine_.home() / "dist";
    fs::create_directories(dist);
    testing::write_bytes(dist / "manifest.json", "{}");
    return dist;
  }
  fs::path program(const fs::path& at) {
    fs::create_directories(at.parent_path());
    testing::write_bytes(at, "#!/bin/sh\n");
    return at;
  }

  base::FakeClock clock_;
  ProbeMachine machine_;
  std::shared_ptr<platform::RecordingOpener> opener_ = std::make_shared<platform::RecordingOpener>();
  std::shared_ptr<platform::Opener> previous_;
};

TEST_F(BridgeProbesInstall, TheWayTakenFollowsInstalledManagementAndThePolicyWrite) {
  const Argv write = {"reg", "add", "HKCU\\Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist", "/v", "1",
                      "/t", "REG_SZ", "/d", chrome_force_install_entry(), "/f"};
  using Kind = PolicyWriteOutcome::Kind;
  struct Case {
    const char* what;
    ChromeStatus shown;
    bool acceptance;
    PolicyWriteOutcome write;
    std::string answer;
    std::vector<Argv> writes;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"installed, even managed in the acceptance environment", {true, false, ChromeManagement::managed_by_other}, true,
       {Kind::written, {}}, "none unchanged", {}, {}},
      {"managed by another", {false, false, ChromeManagement::managed_by_other}, false, {Kind::written, {}},
       "web_store opened", {}, {"url " + kStorePage}},
      {"managed by the Hub already", {false, false, ChromeManagement::managed_by_hub}, false, {Kind::written, {}},
       "policy unchanged", {}, {}},
      {"unmanaged, the write succeeds", {}, false, {Kind::written, {}}, "policy opened", {write}, {}},
      {"unmanaged, the write runs and fails (as on Linux)", {}, false, {Kind::failed, {}}, "web_store opened", {write},
       {"url " + kStorePage}},
      {"unmanaged, the writer cannot start", {}, false, {Kind::not_started, "No such file or directory"},
       "error: failed to write Chrome policy: No such file or directory", {write}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.show(c.shown, {});
    machine_.policy->set_write(c.write);
    if (c.acceptance) acceptance();
    opener_ = std::make_shared<platform::RecordingOpener>();
    platform::set_opener(opener_);
    EXPECT_EQ(install(), c.answer);
    EXPECT_EQ(machine_.policy->writes(), c.writes);
    EXPECT_EQ(opened(), c.opened);
    EXPECT_EQ(machine_.runner->start_count(), 0);
    machine_.env().unset("HALVESTROM_ENV");
  }
}

TEST_F(BridgeProbesInstall, ThePerUserListOfOursIsLeftAsItIs) {
  machine_.policy_values(PolicyScope::user, platform::kChromeForceInstallKey, {chrome_force_install_entry()});
  EXPECT_EQ(install(), "policy unchanged");
  EXPECT_TRUE(machine_.policy->writes().empty());
}

TEST_F(BridgeProbesInstall, AStorePageThatCannotOpenIsTheError) {
  machine_.show({false, false, ChromeManagement::managed_by_other}, {});
  opener_->fail_with("no desktop");
  EXPECT_EQ(install(), "error: failed to open browser with ShellExecuteW / cmd / powershell");
}

TEST_F(BridgeProbesInstall, TheAcceptanceBrowserStartsWithTheProfileAndTheUnpackedExtension) {
  acceptance();
  const fs::path dist = extension_build();
  machine_.env().set("HALVESTROM_CE_DIST", "  " + dist.string() + " ");
  const fs::path browser = program(machine_.home() / "tools/chrome");
  machine_.env().set("HALVESTROM_CE_CHROMIUM", browser.string());
  EXPECT_EQ(install(), "acceptance_profile opened");
  const fs::path profile = machine_.home() / "ce-chrome";
  EXPECT_TRUE(fs::is_directory(profile));
  EXPECT_EQ(machine_.runner->started(),
            (std::vector<Argv>{{browser.string(), "--user-data-dir=" + profile.string(), "--no-first-run",
                                "--no-default-browser-check", "--disable-default-apps",
                                "--enable-unsafe-extension-debugging", "--disable-extensions-except=" + dist.string(),
                                "--load-extension=" + dist.string()}}));
  EXPECT_TRUE(machine_.policy->writes().empty());
  EXPECT_TRUE(opener_->calls().empty());
}

TEST_F(BridgeProbesInstall, AMissingNamedBrowserFallsBackToTheSearch) {
  acceptance();
  machine_.env().set("HALVESTROM_CE_DIST", extension_build().string());
  machine_.env().set("HALVESTROM_CE_CHROMIUM", (machine_.home() / "missing/chrome").string());
  const fs::path found = program(machine_.home() / ".cache/ms-playwright/chromium-1/chrome-linux/chrome");
  EXPECT_EQ(install(), "acceptance_profile opened");
  ASSERT_EQ(machine_.runner->started().size(), 1u);
  EXPECT_EQ(machine_.runner->started()[0][0], found.string());

  // A folder named like the program is no program.
  machine_.env().set("HALVESTROM_CE_CHROMIUM", (machine_.home() / ".cache").string());
  EXPECT_EQ(install(), "acceptance_profile opened");
  EXPECT_EQ(machine_.runner->started()[1][0], found.string());
}

TEST_F(BridgeProbesInstall, EveryAcceptanceFailureHasItsText) {
  acceptance();
  EXPECT_EQ(install(), "error: Chrome extension build not found. Run npm run build-dev.");
  machine_.env().set("HALVESTROM_CE_DIST", extension_build().string());
  EXPECT_EQ(install(), "error: Chrome for Testing was not found. Install it with npx playwright install chromium.");

  const fs::path browser = program(machine_.home() / "tools/chrome");
  machine_.env().set("HALVESTROM_CE_CHROMIUM", browser.string());
  machine_.runner->fail_with("Permission denied");
  EXPECT_EQ(install(), "error: failed to launch Chrome for Testing: Permission denied");

  fs::remove_all(machine_.home() / "ce-chrome");
  testing::write_bytes(machine_.home() / "ce-chrome", "a file");
  const std::string answer = install();
  EXPECT_TRUE(answer.starts_with("error: failed to create " + (machine_.home() / "ce-chrome").string() + ": "))
      << answer;
}

}  // namespace
}  // namespace pelnor::bridge

// Chrome detection: the policy rules on canned registry output, the classification, the profile
// folders, the Local State file, the kept answer, and the search for the test browser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <set>

#include "base/test/fake_clock.h"
#include "bridge/chrome_for_testing.h"
#include "probe_machine.h"

namespace pelnor::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::PolicyScope;
using Texts = std::vector<std::string>;

const std::string kOurs = chrome_force_install_entry();
const std::string kStoreId(app::kBrowserExtensionStoreId);
const std::string kUpdateUrl(app::kChromeWebStoreUpdateUrl);

TEST(BridgeProbesChromeRules, RegistryOutputGivesTheStringValuesInOrder) {
  struct Case {
    const char* what;
    std::string output;
    Texts values;
  };
  const Case cases[] = {
      {"a key with two values, CRLF lines",
       "\r\nHKEY_CURRENT_USER\\Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist\r\n"
       "    1    REG_SZ    abc;https://u\r\n    2    REG_SZ    def\r\n\r\n",
       {"abc;https://u", "def"}},
      {"runs of blanks and tabs around the parts", "  1 \t  REG_SZ \t   one two  \n", {"one two"}},
      {"other value types and empty values yield nothing",
       "    1    REG_DWORD    0x1\n    2    REG_SZ    \n    3    REG_EXPAND_SZ    %x%\n", {}},
      {"the text after the first REG_SZ", "    REG_SZ    a REG_SZ b\n", {"a REG_SZ b"}},
      {"a key without values", "\r\nHKEY_CURRENT_USER\\Software\\Policies\\Google\\Chrome\r\n\r\n", {}},
      {"no line break at the end", "1 REG_SZ last", {"last"}},
  };
  for (const Case& c : cases) EXPECT_EQ(chrome_policy_values_parse(c.output), c.values) << c.what;
}

TEST(BridgeProbesChromeRules, OnlyTheWebStoreBuildWithTheStoreUpdateAddressIsOurs) {
  std::string capitals = kStoreId;
  for (char& ch : capitals) ch = static_cast<char>(ch - 32);
  std::string upper_url = kUpdateUrl;
  upper_url[0] = 'H';
  struct Case {
    std::string entry;
    bool ours;
  };
  const Case cases[] = {
      {kOurs, true},
      {"  " + capitals + "  ;  " + kUpdateUrl + "  ", true},
      {kStoreId + ";" + upper_url, false},
      {kStoreId + ";https://example.com/update", false},
      {kStoreId + ";", false},
      {kStoreId, false},
      {std::string(app::kBrowserExtensionIds[0]) + ";" + kUpdateUrl, false},
      {kStoreId + "a;" + kUpdateUrl, false},
  };
  for (const Case& c : cases) EXPECT_EQ(chrome_force_list_entry_is_ours(c.entry), c.ours) << c.entry;
}

TEST(BridgeProbesChromeRules, LocalStateShowsCloudManagement) {
  struct Case {
    const char* json;
    bool managed;
  };
  const Case cases[] = {
      {R"({"management":{"platform":{"enterprise_managed":true}}})", true},
      {R"({"management":{"platform":{"enterprise_managed":false}},"browser":{"cloud_management":{"dm_token":"   "}}})",
       false},
      {R"({"browser":{"cloud_management":{"enrollment_token":" t "}}})", true},
      {R"({"browser":{"cloud_management":{"enrollment_token":"","dm_token":"d"}}})", true},
      {R"({"browser":{"cloud_management":{"dm_token":7}}})", false},
      {R"({"management":{"platform":{"enterprise_managed":"true"}}})", false},
      {R"({"management":"x","browser":[1]})", false},
      {"[]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(chrome_local_state_managed(*base::json::parse(c.json)), c.managed) << c.json;
}

TEST(BridgeProbesChromeRules, ClassificationPutsCloudThenBlockListThenForceList) {
  using enum ChromeManagement;
  struct Case {
    const char* what;
    bool cloud;
    Texts block;
    Texts force;
    ChromeManagement expected;
  };
  const Case cases[] = {
      {"nothing", false, {}, {}, unmanaged},
      {"blank force values only", false, {" ", ""}, {"  ", "\t"}, unmanaged},
      {"ours alone", false, {}, {kOurs}, managed_by_hub},
      {"ours twice with blanks between", false, {}, {kOurs, " ", kOurs}, managed_by_hub},
      {"a block value of any content", false, {"x"}, {}, managed_by_other},
      {"ours then another extension's", false, {}, {kOurs, "other;" + kUpdateUrl}, managed_by_other},
      {"cloud managed beats a list of ours", true, {}, {kOurs}, managed_by_other},
  };
  for (const Case& c : cases) EXPECT_EQ(chrome_management_classify(c.cloud, c.block, c.force), c.expected) << c.what;
}

class BridgeProbesChrome : public ::testing::Test {
 protected:
  ChromeStatus detect() { return detect_chrome(clock_); }
  void local_state(const fs::path& folder, std::string_view json) {
    fs::create_directories(folder);
    testing::write_bytes(folder / "Local State", json);
  }

  base::FakeClock clock_;
  ProbeMachine machine_;
};

TEST_F(BridgeProbesChrome, WithoutHomeOrConfigFolderThePolicyAloneDecides) {
  for (const char* name : {"HALVESTROM_EVAL", "HALVESTROM_HOME", "HOME", "USERPROFILE", "XDG_CONFIG_HOME"})
    machine_.env().unset(name);
  EXPECT_TRUE(chrome_user_data_dirs().empty());
  machine_.policy_values(PolicyScope::machine, platform::kChromeForceInstallKey, {kOurs});
  EXPECT_EQ(detect(), (ChromeStatus{false, false, ChromeManagement::managed_by_hub}));
}

TEST_F(BridgeProbesChrome, UserDataFoldersAreTheProfileFolderThenChromesConfig) {
  EXPECT_EQ(chrome_user_data_dirs(), (std::vector<fs::path>{machine_.home() / "ce-chrome", machine_.chrome_config()}));
  machine_.env().unset("XDG_CONFIG_HOME");
  EXPECT_EQ(chrome_user_data_dirs().back(), machine_.home() / ".config/google-chrome");
}

TEST_F(BridgeProbesChrome, TheExtensionCountsOnlyAsAFolderUnderAProfilesExtensions) {
  fs::create_directories(machine_.chrome_config() / "Default/Extensions");
  testing::write_bytes(machine_.chrome_config() / "Default/Extensions" / std::string(app::kBrowserExtensionIds[1]));
  EXPECT_FALSE(detect().extension_installed);

  machine_.install_sources();
  fs::create_directories(machine_.home() / "ce-chrome/Profile 3/Extensions" / std::string(app::kBrowserExtensionIds[4]));
  EXPECT_TRUE(detect().extension_installed);
}

TEST_F(BridgeProbesChrome, ChromeRunsWhenTheProcessListShowsItInAnyCase) {
  EXPECT_FALSE(detect().running);
  machine_.install_sources();
  machine_.processes->start("Chrome.EXE");
  EXPECT_TRUE(detect().running);
  machine_.install_sources();
  machine_.processes->start("chrome");
  machine_.processes->set_unreadable(true);
  EXPECT_FALSE(detect().running);
}

TEST_F(BridgeProbesChrome, LocalStateOfTheFirstRealProfileFolderDecidesCloudManagement) {
  machine_.policy_values(PolicyScope::user, platform::kChromeForceInstallKey, {kOurs});
  // The test browser's own folder is never consulted.
  local_state(machine_.home() / "ce-chrome", R"({"management":{"platform":{"enterprise_managed":true}}})");
  EXPECT_EQ(detect().management, ChromeManagement::managed_by_hub);

  machine_.install_sources();
  machine_.policy_values(PolicyScope::user, platform::kChromeForceInstallKey, {kOurs});
  local_state(machine_.chrome_config(),
              R"({"management":{"platform":{"enterprise_managed":false}},"browser":{"cloud_management":{"dm_token":"  "}}})");
  EXPECT_EQ(detect().management, ChromeManagement::managed_by_hub);

  machine_.install_sources();
  machine_.policy_values(PolicyScope::user, platform::kChromeForceInstallKey, {kOurs});
  local_state(machine_.chrome_config(), R"({"browser":{"cloud_management":{"enrollment_token":"e"}}})");
  EXPECT_EQ(detect().management, ChromeManagement::managed_by_other);

  machine_.install_sources();
  local_state(machine_.chrome_config(), "{\"management\": \xff}");
  EXPECT_EQ(detect().management, ChromeManagement::unmanaged);
}

TEST_F(BridgeProbesChrome, BothScopesCountAndAFailedQueryHasNoValues) {
  machine_.policy_values(PolicyScope::machine, platform::kChromeForceInstallKey, {kOurs});
  machine_.policy_values(PolicyScope::user, platform::kChromeForceInstallKey, {"other;https://x"});
  EXPECT_EQ(detect().management, ChromeManagement::managed_by_other);

  machine_.install_sources();
  machine_.policy->set_query(PolicyScope::user, platform::kChromeBlockListKey,
                             ProbeMachine::reg_output(PolicyScope::user, platform::kChromeBlockListKey, {"*"}), 1);
  EXPECT_EQ(detect().management, ChromeManagement::unmanaged);
}

TEST_F(BridgeProbesChrome, AnAnswerIsKeptForTwoSecondsThenProbedAfresh) {
  EXPECT_FALSE(detect().running);
  EXPECT_EQ(machine_.processes->list_count(), 1);
  EXPECT_EQ(machine_.policy->query_count(), 4);
  machine_.processes->start("chrome");
  clock_.advance(1999ms);
  EXPECT_FALSE(detect().running);
  EXPECT_EQ(machine_.processes->list_count(), 1);
  EXPECT_EQ(machine_.policy->query_count(), 4);
  clock_.advance(1ms);
  EXPECT_TRUE(detect().running);
  EXPECT_EQ(machine_.processes->list_count(), 2);
}

TEST_F(BridgeProbesChrome, APoisonedCacheProbesEveryTimeAndKeepsNothing) {
  chrome_detection_cache().poison();
  detect();
  detect();
  EXPECT_EQ(machine_.processes->list_count(), 2);
  chrome_detection_cache().clear_poison();
  detect();
  EXPECT_EQ(machine_.processes->list_count(), 3);
}

void set_time(const fs::path& file, int hour) {
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 5;
  tm.tm_mday = 1;
  tm.tm_hour = hour;
  const timeval times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

TEST(BridgeProbesTestBrowser, TheSearchTakesTheFourNamesExactlyAndFollowsFolders) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  for (const char* f : {"a/chrome-linux/chrome", "b/Chromium", "c/chrome.exe", "d/Google Chrome for Testing", "e/Chrome",
                        "e/CHROME.EXE", "e/chromium", "e/chrome.sh"}) {
    fs::create_directories((root / f).parent_path());
    testing::write_bytes(root / f, "#!/bin/sh\n");
  }
  fs::create_directories(root / "f/chrome/inside");
  testing::write_bytes(root / "f/chrome/inside/chrome");
  // A link back to the root: the search ends and finds nothing twice.
  fs::create_directory_symlink(root, root / "g-loop");
  std::vector<fs::path> found{"/kept"};
  chrome_for_testing_find(root, found);
  std::set<std::string> names;
  for (std::size_t i = 1; i < found.size(); ++i) names.insert(found[i].lexically_relative(root).string());
  EXPECT_EQ(found.front(), "/kept");
  EXPECT_EQ(found.size(), 6u);
  EXPECT_EQ(names, (std::set<std::string>{"a/chrome-linux/chrome", "b/Chromium", "c/chrome.exe", "d/Google Chrome for Testing",
                                          "f/chrome/inside/chrome"}));
  std::vector<fs::path> none;
  chrome_for_testing_find(root / "missing", none);
  EXPECT_TRUE(none.empty());
}

TEST(BridgeProbesTestBrowser, TheNewestBuildIsTakenAndEqualTimesTakeTheLaterFound) {
  testing::TempDir dir;
  const fs::path ten = dir.path() / "ten", noon = dir.path() / "noon", other_noon = dir.path() / "other-noon";
  for (const auto& f : {ten, noon, other_noon}) testing::write_bytes(f);
  set_time(ten, 10);
  set_time(noon, 12);
  set_time(other_noon, 12);
  const fs::path unreadable = dir.path() / "gone";
  EXPECT_EQ(chrome_for_testing_newest(std::vector<fs::path>{noon, ten, unreadable}), noon);
  EXPECT_EQ(chrome_for_testing_newest(std::vector<fs::path>{unreadable, ten}), ten);
  EXPECT_EQ(chrome_for_testing_newest(std::vector<fs::path>{other_noon, ten, noon}), noon);
  EXPECT_EQ(chrome_for_testing_newest(std::vector<fs::path>{noon, other_noon}), other_noon);
  EXPECT_EQ(chrome_for_testing_newest(std::vector<fs::path>{}), std::nullopt);
}

}  // namespace
}  // namespace pelnor::bridge

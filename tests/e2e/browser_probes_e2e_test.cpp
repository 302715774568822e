// The browser and add-in probes of the real executable: an evaluation Hub reads Chrome's profile
// and policy folders and the Office add-in cache where the test puts them, and installs the
// extension the way the machine allows, its opened links and started programs recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app/product_hosts.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using e2e::Child;
using testing::read_bytes;
using testing::write_bytes;

class BrowserProbesE2e : public ::testing::Test {
 protected:
  fs::path home() const { return home_.path() / "home"; }
  fs::path config() const { return home_.path() / "config"; }
  fs::path policies() const { return home_.path() / "policies"; }
  fs::path local() const { return home_.path() / "local"; }
  fs::path opened_log() const { return home_.path() / "opened.jsonl"; }

  void start_hub(const e2e::Env& extra = {}) {
    fs::create_directories(home());
    fs::create_directories(policies());
    e2e::Env env = e2e::eval_env(home());
    env.insert({
        {"HOME", home().string()},
        {"XDG_DATA_HOME", (home_.path() / "data").string()},
        {"XDG_CONFIG_HOME", config().string()},
        {"HALVESTROM_CHROME_POLICY_DIR", policies().string()},
        {"HALVESTROM_OPENER_LOG", opened_log().string()},
        {"LOCALAPPDATA", std::nullopt},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"BROWSER", "/bin/true"},
    });
    for (const auto& [k, v] : extra) env[k] = v;
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{}, env, Child::Output{.stderr_file = home_.path() / "hub.txt"});
    ASSERT_TRUE(hub_->started());
    page_ = e2e::attach_page(home() / "shell-driver.sock", {"popover-control-panel-*", ""}, 20s);
    ASSERT_TRUE(page_) << hub_->stderr_text();
  }

  Json status() { return Json::parse(page_->call("hub_connection_status").json); }

  testing::TempDir home_;
  std::optional<Child> hub_;
  std::unique_ptr<testing::RemotePage> page_;
};

TEST_F(BrowserProbesE2e, TheStatusShowsTheExtensionThePolicyAndTheAddIn) {
  fs::create_directories(config() / "google-chrome/Profile 2/Extensions" / std::string(app::kBrowserExtensionIds[2]));
  fs::create_directories(policies());
  write_bytes(policies() / "corp.json", R"({"ExtensionInstallBlocklist":["*"]})");
  const fs::path manifests = local() / "Microsoft/Office/16.0/Wef/{A1}/Manifests";
  fs::create_directories(manifests);
  write_bytes(manifests / "addin.xml",
              "<OfficeApp><Id>" + std::string(app::kPowerPointAddinAssetId) + "</Id></OfficeApp>");
  ASSERT_NO_FATAL_FAILURE(start_hub({{"LOCALAPPDATA", local().string()}}));
  const Json s = status();
  EXPECT_EQ(s["extensionInstalled"], true) << s.dump();
  EXPECT_EQ(s["chromeManagement"], "managed_by_other");
  EXPECT_EQ(s["extensionInstallOffer"], "none");
  EXPECT_EQ(s["pptxInstalled"], true);
  EXPECT_EQ(page_->call("install_chrome_extension").json, R"({"opened":false,"path":"none"})");
  EXPECT_EQ(hub_->stop(), 0) << hub_->stderr_text();
}

TEST_F(BrowserProbesE2e, WithNothingInstalledTheStorePageIsOpened) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const Json s = status();
  EXPECT_EQ(s["extensionInstalled"], false) << s.dump();
  EXPECT_EQ(s["chromeManagement"], "unmanaged");
  EXPECT_EQ(s["extensionInstallOffer"], "policy");
  EXPECT_EQ(s["pptxInstalled"], false);
  EXPECT_EQ(page_->call("install_chrome_extension").json, R"({"opened":true,"path":"web_store"})");
  EXPECT_EQ(read_bytes(opened_log()), "{\"kind\":\"url\",\"target\":\"" + std::string(app::kChromeWebStoreDetailPage) +
                                          std::string(app::kBrowserExtensionStoreId) + "\"}\n");
  EXPECT_EQ(hub_->stop(), 0) << hub_->stderr_text();
}

TEST_F(BrowserProbesE2e, TheAcceptanceEnvironmentStartsTheTestBrowserWithTheUnpackedExtension) {
  const fs::path dist = home_.path() / "dist";
  fs::create_directories(dist);
  write_bytes(dist / "manifest.json", R"({"manifest_version":3})");
  const fs::path args = home_.path() / "browser-args.txt";
  const fs::path stub = home_.path() / "bin/chrome";
  fs::create_directories(stub.parent_path());
  write_bytes(stub, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0-args.tmp\" && mv \"$0-args.tmp\" '" + args.string() + "'\n");
  fs::permissions(stub, fs::perms::owner_all);
  ASSERT_NO_FATAL_FAILURE(start_hub({{"HALVESTROM_ENV", "acceptance"},
                                     {"HALVESTROM_CE_DIST", dist.string()},
                                     {"HALVESTROM_CE_CHROMIUM", stub.string()}}));
  EXPECT_EQ(status()["extensionInstallOffer"], "acceptance_profile");
  EXPECT_EQ(page_->call("install_chrome_extension").json, R"({"opened":true,"path":"acceptance_profile"})");
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(args); })) << hub_->stderr_text();
  const fs::path profile = home() / "ce-chrome";
  EXPECT_EQ(read_bytes(args), "--user-data-dir=" + profile.string() +
                                  "\n--no-first-run\n--no-default-browser-check\n--disable-default-apps\n"
                                  "--enable-unsafe-extension-debugging\n--disable-extensions-except=" +
                                  dist.string() + "\n--load-extension=" + dist.string() + "\n");
  EXPECT_TRUE(fs::is_directory(profile));
  EXPECT_FALSE(fs::exists(opened_log()));
  EXPECT_EQ(hub_->stop(), 0) << hub_->stderr_text();
}

}  // namespace
}  // namespace pelnor

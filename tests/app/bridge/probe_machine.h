#pragma once
// A machine for the Chrome and PowerPoint probes built in a temporary folder: an evaluation home
// (its "ce-chrome" profile folder), a Chrome config folder, an Office add-in cache under
// LOCALAPPDATA, a scripted process table and policy store, and a recording process runner.
#include <filesystem>
#include <memory>
#include <string>

#include "app/product_hosts.h"
#include "bridge/chrome_detection.h"
#include "bridge/chrome_policy.h"
#include "bridge/powerpoint_detection.h"
#include "bridge/probe_sources.h"
#include "platform/processes.h"
#include "testing/files.h"
#include "testing/shell/recording_process_runner.h"
#include "testing/shell/scripted_policy_store.h"
#include "testing/temp_home.h"

namespace pelnor::bridge {

class ProbeMachine {
 public:
  ProbeMachine() {
    home_.env().set("HOME", home_.home().string());
    home_.env().set("XDG_CONFIG_HOME", config().string());
    home_.env().set("LOCALAPPDATA", local().string());
    home_.env().unset("HALVESTROM_ENV");
    home_.env().unset("HALVESTROM_HUB_ENV");
    home_.env().unset("HALVESTROM_CE_DIST");
    home_.env().unset("HALVESTROM_CE_CHROMIUM");
    install_sources();
  }
  ~ProbeMachine() { probe_sources_set({}); }

  const std::filesystem::path& home() const { return home_.home(); }
  std::filesystem::path config() const { return home_.home() / "config"; }
  std::filesystem::path chrome_config() const { return config() / "google-chrome"; }
  std::filesystem::path local() const { return home_.home() / "local"; }
  std::filesystem::path wef() const { return local() / "Microsoft/Office/16.0/Wef"; }
  testing::ScopedEnv& env() { return home_.env(); }

  // New doubles (forgetting the kept answers); the folders stay.
  void install_sources() {
    processes = std::make_shared<platform::FakeProcessTable>();
    policy = std::make_shared<testing::ScriptedPolicyStore>(chrome_policy_values_parse);
    runner = std::make_shared<testing::RecordingProcessRunner>();
    probe_sources_set({processes, policy, runner});
  }

  // The output the registry tool prints for a key with these REG_SZ values.
  static std::string reg_output(platform::PolicyScope scope, std::string_view key,
                                std::initializer_list<std::string_view> values) {
    std::string out = "\r\n" + std::string(scope == platform::PolicyScope::machine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
                      std::string(key) + "\r\n";
    int n = 1;
    for (std::string_view v : values) out += "    " + std::to_string(n++) + "    REG_SZ    " + std::string(v) + "\r\n";
    return out + "\r\n";
  }
  void policy_values(platform::PolicyScope scope, std::string_view key, std::initializer_list<std::string_view> values) {
    policy->set_query(scope, key, reg_output(scope, key, values));
  }

  // Makes the machine show what `chrome` and `powerpoint` say (fresh doubles, folders rebuilt).
  void show(const ChromeStatus& chrome, const PowerPointStatus& powerpoint) {
    std::filesystem::remove_all(home() / "ce-chrome");
    std::filesystem::remove_all(local());
    install_sources();
    if (chrome.extension_installed)
      std::filesystem::create_directories(home() / "ce-chrome/Default/Extensions" / std::string(app::kBrowserExtensionIds[0]));
    if (chrome.running) processes->start("chrome");
    using platform::PolicyScope;
    if (chrome.management == ChromeManagement::managed_by_other)
      policy_values(PolicyScope::machine, platform::kChromeBlockListKey, {"*"});
    if (chrome.management == ChromeManagement::managed_by_hub)
      policy_values(PolicyScope::machine, platform::kChromeForceInstallKey, {chrome_force_install_entry()});
    if (powerpoint.addin_installed) {
      std::filesystem::create_directories(wef() / "Manifests");
      testing::write_bytes(wef() / "Manifests" / (pptx_addin_needles().back() + ".manifest.xml"), "x");
    }
    if (powerpoint.running) processes->start("POWERPNT.EXE");
  }

  std::shared_ptr<platform::FakeProcessTable> processes;
  std::shared_ptr<testing::ScriptedPolicyStore> policy;
  std::shared_ptr<testing::RecordingProcessRunner> runner;

 private:
  testing::TempHome home_;
};

}  // namespace pelnor::bridge

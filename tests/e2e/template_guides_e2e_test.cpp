// Template guides through the real executable, signed in against the fake account service: a
// fresh home lists no template with a guide, and asking for one names the reference.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "hub_process.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_hub_projects.h"
#include "testing/fake_hub_templates.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;

// Runs the real Hub process against a fake account service and asks its popover page for template
// guides twice: the list, then one by name. The project and template fakes attach to the same
// service, whose address and token reach the Hub through its environment, so all of them are set
// up before the process starts. Being declared earlier, they also outlive it.
TEST(TemplateGuidesE2e, AFreshHomeHasNoGuides) {
  testing::TempDir home;
  testing::FakeAccountService fake;
  testing::FakeHubProjects projects{fake};
  testing::FakeHubTemplates templates{fake};
  fs::create_directories(home.path() / "user");
  e2e::Env env = e2e::eval_env(home.path());
  env.insert({{"HOME", (home.path() / "user").string()},
              {"HALVESTROM_URL", fake.base_url()},
              {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
  e2e::HubRun hub(env, home.path() / "hub-err.txt");
  ASSERT_TRUE(hub.started());
  auto page = e2e::attach_page(home.path() / "shell-driver.sock", {"popover-control-panel-*", ""}, 15s);
  ASSERT_TRUE(page) << hub.stderr_text();

  const platform::Reply listed = page->call("template_guides_list", Json::object());
  ASSERT_TRUE(listed.ok) << listed.json;
  EXPECT_EQ(listed.value(), Json::array());
  const platform::Reply missing = page->call("template_guide_get", {{"template", "x"}});
  EXPECT_FALSE(missing.ok);
  // A refused call carries its message as the reply's value, so the text is read the same way as a
  // result.
  EXPECT_EQ(missing.value(), "There is no template \"x\" with a guide. list_templates names them.");
  // Drops the page connection before the Hub is told to stop, so the exit code is taken with no
  // client of this test attached.
  page.reset();
  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor

/*
 * Runs the path and instance-name functions over a table of environments and compares each result.
 * A row names just the variables it sets; apply_env unsets the rest, so it must run before the
 * first call to the functions under test. Evaluation mode moves everything under one home
 * directory, while a normal run uses the user's home and data directories. The string "error" in a
 * path column stands for a failed result. The last checks tie the JSON-valued functions to their
 * plain counterparts.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "app/app_paths.h"
#include "testing/temp_home.h"

using namespace pelnor::app;

namespace {

namespace fs = std::filesystem;

// Every variable these functions read, set or unset for one case.
void apply_env(pelnor::testing::ScopedEnv& env, const std::map<std::string, std::optional<std::string>>& vars) {
  // A variable read by the code under test but absent from this list would leak in from the
  // machine that runs the tests.
  for (const char* name : {"HALVESTROM_EVAL", "HALVESTROM_HOME", "HALVESTROM_INSTANCE", "HOME", "USERPROFILE",
                           "XDG_DATA_HOME"}) {
    // A name missing from the map and a name mapped to nullopt are treated alike: both end up
    // unset.
    const auto it = vars.find(name);
    if (it != vars.end() && it->second) {
      env.set(name, *it->second);
    } else {
      env.unset(name);
    }
  }
}

// Evaluation mode needs the flag to be exactly "1" and a home that is not blank. With " 1", "true"
// or "yes", or with a blank home, the results equal those of a plain normal run.
TEST(AppPaths, NormalAndEvaluationRuns) {
  struct Case {
    const char* what;
    std::map<std::string, std::optional<std::string>> env;
    std::string product_home;  // "error" when it must fail
    std::string app_data;
    std::string store_file;
    // Without an explicit name, the instance is the last component of the evaluation home: "/e/x/"
    // gives "x", and "/" has none, so the display name stays bare.
    std::optional<std::string> instance;
    std::string display;
  };
  // Also serves below as the mark of a normal run, because evaluation rows expect a longer store
  // path.
  const std::string normal_store = "hv-store.json";
  // Home and data directory fall back differently. In the last row HOME is unusable, so the
  // product home comes from USERPROFILE, yet the data directory fails. With a blank HOME it
  // succeeds through an absolute XDG_DATA_HOME, whereas a relative one is ignored. An evaluation
  // home may be relative and is kept that way, as in "rel/home".
  const Case cases[] = {
      {"plain normal run", {{"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"eval without home", {{"HALVESTROM_EVAL", "1"}, {"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"eval with blank home", {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", " \t "}, {"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"eval flag with a blank", {{"HALVESTROM_EVAL", " 1"}, {"HALVESTROM_HOME", "/e/a"}, {"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"eval flag true", {{"HALVESTROM_EVAL", "true"}, {"HALVESTROM_HOME", "/e/a"}, {"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"eval flag yes", {{"HALVESTROM_EVAL", "yes"}, {"HALVESTROM_HOME", "/e/a"}, {"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"eval home with blanks", {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", "  /e/inst-a \n"}},
       "/e/inst-a", "/e/inst-a/app-data", "/e/inst-a/app-data/hv-store.json", "inst-a", "Pelnor (inst-a)"},
      {"instance name wins",
       {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", "/e/inst-a"}, {"HALVESTROM_INSTANCE", "  Beta  "}},
       "/e/inst-a", "/e/inst-a/app-data", "/e/inst-a/app-data/hv-store.json", "Beta", "Pelnor (Beta)"},
      {"blank instance name", {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", "/e/x/"}, {"HALVESTROM_INSTANCE", " "}},
       "/e/x/", "/e/x/app-data", "/e/x/app-data/hv-store.json", "x", "Pelnor (x)"},
      {"eval home is the root", {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", "/"}},
       "/", "/app-data", "/app-data/hv-store.json", std::nullopt, "Pelnor"},
      {"instance in a normal run", {{"HALVESTROM_INSTANCE", "Beta"}, {"HOME", "/home/u"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"blank HOME falls back to USERPROFILE",
       {{"HOME", "   "}, {"USERPROFILE", " /users/p "}, {"XDG_DATA_HOME", "/xdg"}},
       "/users/p/.pelnor", "/xdg/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"relative XDG_DATA_HOME is ignored", {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}},
       "/home/u/.pelnor", "/home/u/.local/share/com.pelnor.app", normal_store, std::nullopt, "Pelnor"},
      {"no home at all", {}, "error", "error", normal_store, std::nullopt, "Pelnor"},
      {"no home in eval mode", {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", "rel/home"}},
       "rel/home", "rel/home/app-data", "rel/home/app-data/hv-store.json", "home", "Pelnor (home)"},
      {"HOME that is not UTF-8 counts as unset", {{"HOME", "/home/\xFF"}, {"USERPROFILE", "/p"}},
       "/p/.pelnor", "error", normal_store, std::nullopt, "Pelnor"},
  };
  for (const auto& c : cases) {
    pelnor::testing::ScopedEnv env;
    // Has to come before the first path call, since the functions read the environment when
    // called.
    apply_env(env, c.env);
    const auto home = pelnor::app::product_home_dir();
    if (c.product_home == "error") {
      // Fatal, because error() may be read only when there is no value. A fatal failure leaves the
      // whole test, so later rows do not run.
      ASSERT_FALSE(home) << c.what;
      EXPECT_EQ(home.error(), "neither HOME nor USERPROFILE is set") << c.what;
      EXPECT_EQ(pelnor::app::user_home_dir().error(), "neither HOME nor USERPROFILE is set") << c.what;
    } else {
      ASSERT_TRUE(home) << c.what << ": " << home.error();
      EXPECT_EQ(home->string(), c.product_home) << c.what;
    }
    const auto data = pelnor::app::app_data_dir();
    if (c.app_data == "error") {
      // Only the failure counts here; the error text is not compared.
      EXPECT_FALSE(data) << c.what;
    } else {
      ASSERT_TRUE(data) << c.what << ": " << data.error();
      EXPECT_EQ(data->string(), c.app_data) << c.what;
    }
    // In a normal run this is a bare file name rather than a path under the data directory; in
    // evaluation mode it includes the app-data directory.
    EXPECT_EQ(pelnor::app::store_file_path(), c.store_file) << c.what;
    EXPECT_EQ(pelnor::app::instance_name(), c.instance) << c.what;
    EXPECT_EQ(pelnor::app::product_display_name(), c.display) << c.what;
    // The override exists exactly in the rows whose store path differs from the normal one, so a
    // new evaluation row must expect the longer path.
    EXPECT_EQ(pelnor::app::eval_home_override().has_value(), c.store_file != normal_store) << c.what;
    EXPECT_EQ(pelnor::app::store_file(), nlohmann::json(c.store_file)) << c.what;
    // A missing instance name becomes JSON null, not an empty string.
    EXPECT_EQ(pelnor::app::hub_instance_name(), c.instance ? nlohmann::json(*c.instance) : nlohmann::json(nullptr))
        << c.what;
  }
}

}  // namespace

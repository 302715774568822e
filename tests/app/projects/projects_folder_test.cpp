/*
 * Checks how the folder for new projects is chosen, stored and cleared, and how a project name
 * becomes a folder name below it. The choice lives in hub-prefs.json in the app data folder, and
 * without one the Documents folder of the home is used. Each test sets HOME inside its own
 * temporary home, since the default path is derived from it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/fs.h"
#include "base/json.h"
#include "base/test/log_capture.h"
#include "base/text.h"
#include "projects/projects_folder.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace {

namespace fs = std::filesystem;

TEST(ProjectsFolder, SetGetAndClear) {
  testing::TempHome home;
  home.env().set("HOME", home.home().string());
  // Neither a relative path nor one with a single leading backslash counts as a full path.
  EXPECT_EQ(projects_folder_set(std::string("relative/dir")).error(), "Choose a full folder path.");
  EXPECT_EQ(projects_folder_set(std::string("\\share")).error(), "Choose a full folder path.");

  const std::string chosen = (home.home() / "made" / "here").string();
  // Surrounding blanks are trimmed before the path is stored, and the missing folders are created.
  auto set = projects_folder_set("  " + chosen + " ");
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(set->dump(), R"({"custom":true,"path":")" + chosen + R"("})");
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_EQ(*base::read_file(home.app_data() / "hub-prefs.json", 4096),
            "{\n  \"projects_folder\": \"" + chosen + "\"\n}");

  // A blank choice, like nullopt, clears the setting: the key is removed and the file stays as an
  // empty object.
  auto cleared = projects_folder_set(std::string("  "));
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*base::read_file(home.app_data() / "hub-prefs.json", 4096), "{}");
  EXPECT_EQ((*cleared)["custom"], false);
  EXPECT_EQ((*cleared)["path"], (home.home() / "Documents").string());
  EXPECT_TRUE(projects_folder_set(std::nullopt));

  home.env().unset("HOME");
  home.env().unset("USERPROFILE");
  EXPECT_EQ(projects_folder_get().error(), "Hub could not find your home folder; choose a folder instead.");
}

TEST(ProjectsFolder, PreferencesThatCannotBeReadAreKeptAsideWhenTheFolderIsSet) {
  // The three texts are broken JSON, a list instead of an object, and a number where a path
  // belongs. The old bytes must survive the save under another name.
  for (const std::string bad : {"{", "[1]", R"({"projects_folder": 7})"}) {
    SCOPED_TRACE(bad);
    testing::TempHome home;
    home.env().set("HOME", home.home().string());
    const fs::path prefs = home.app_data() / "hub-prefs.json";
    fs::create_directories(home.app_data());
    ASSERT_TRUE(base::write_file_atomic(prefs, bad));
    base::LogCapture log;
    ASSERT_TRUE(projects_folder_set((home.home() / "p").string()));
    std::string kept;
    for (const auto& entry : fs::directory_iterator(home.app_data()))
      if (entry.path().filename().string().starts_with("hub-prefs.json.unreadable-")) kept = *base::read_file(entry.path(), 4096);
    EXPECT_EQ(kept, bad);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("[projects] kept unreadable")) << log.lines()[0];
  }
}

TEST(ProjectsFolder, DefaultFolderNames) {
  // Only the environment value matters here, so /home/u need not exist.
  testing::TempHome home;
  home.env().set("HOME", "/home/u");
  const struct {
    std::string name;
    std::string component;
  } cases[] = {
      {"Q3: plan/notes.", "Q3- plan-notes"},
      {"   ", "Untitled project"},
      {"...", "Untitled project"},
      {" . x . ", "x"},
      {"a<b>c\"d\\e|f?g*h\ti", "a-b-c-d-e-f-g-h-i"},
      {std::string(100, 'n'), std::string(80, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(*default_project_folder(c.name), "/home/u/Documents/" + c.component);
  }
  // Each character takes two bytes, so 100 of them are 200 bytes. The limit of 80 counts
  // characters and never splits one.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xC3\xA4";
  EXPECT_EQ(base::scalar_count(project_folder_default_for(wide)->filename().string()), 80u);
}

}  // namespace
}  // namespace pelnor

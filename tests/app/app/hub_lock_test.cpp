#include <gtest/gtest.h>

#include <fstream>

#include "app/hub_lock.h"
#include "testing/temp_home.h"

namespace pelnor::app {
namespace {

namespace fs = std::filesystem;

TEST(HubLock, IsTakenOnceAndAFolderThatCannotBeMadeIsNamed) {
  testing::TempDir dir;
  const fs::path lock = dir.path() / "home" / "hub.lock";
  auto first = hub_lock_take(lock);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_TRUE(*first);
  auto second = hub_lock_take(lock);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(*second) << "held by the first";
  EXPECT_TRUE(hub_lock_held(lock));

  // A home below a file: the folder is what cannot be made, not the lock file that is missing.
  std::ofstream(dir.path() / "file") << "x";
  const fs::path under_file = dir.path() / "file" / "home";
  auto refused = hub_lock_take(under_file / "hub.lock");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "cannot create the folder " + under_file.string() + ": Not a directory");
}

}  // namespace
}  // namespace pelnor::app

// Every test of this binary that lays out text in process does so on the font database's
// fixture fonts, the ones the rendering tool is started with, never the machine's.
#include <gtest/gtest.h>

#include <memory>

#include "testing/temp_home.h"

namespace {

class FixtureFontTree : public ::testing::Environment {
 public:
  void SetUp() override {
    env_ = std::make_unique<pelnor::testing::ScopedEnv>();
    env_->set("WINDIR", FONTS_FIXTURE_TREE);
    env_->unset("LOCALAPPDATA");
    env_->unset("PELNOR_FONT_DIRS");
    env_->set("PELNOR_FONT_CACHE_DIR", "");
  }
  void TearDown() override { env_.reset(); }

 private:
  std::unique_ptr<pelnor::testing::ScopedEnv> env_;
};

[[maybe_unused]] ::testing::Environment* const kFixtureFontTree =
    ::testing::AddGlobalTestEnvironment(new FixtureFontTree);

}  // namespace

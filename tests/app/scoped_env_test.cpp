// The tests' environment switch while other threads read the environment, as a running Hub's
// do: adding a variable must never free the table a getenv is walking.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_home.h"

namespace pelnor::testing {
namespace {

TEST(ScopedEnv, NewVariablesAreAddedUnderReadersAndGoneAfter) {
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (std::getenv("SCOPED_ENV_TEST_0") != nullptr) seen.store(1);
      }
    });
  }
  {
    ScopedEnv env;
    for (int i = 0; i < 2000; ++i) env.set("SCOPED_ENV_TEST_" + std::to_string(i), std::to_string(i));
    env.set("SCOPED_ENV_TEST_0", "again");  // a name already there keeps its place
    env.unset("SCOPED_ENV_TEST_1");
    EXPECT_STREQ(std::getenv("SCOPED_ENV_TEST_0"), "again");
    EXPECT_STREQ(std::getenv("SCOPED_ENV_TEST_1999"), "1999");
    EXPECT_EQ(std::getenv("SCOPED_ENV_TEST_1"), nullptr);
  }
  stop.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(seen.load(), 1);
  for (const char* name : {"SCOPED_ENV_TEST_0", "SCOPED_ENV_TEST_1", "SCOPED_ENV_TEST_1999"}) {
    EXPECT_EQ(std::getenv(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace pelnor::testing

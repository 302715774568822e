#pragma once
// Log capture and fake clock for tests, under the testing namespace.
//   pelnor::testing::LogCapture log;  ...  EXPECT_TRUE(log.contains("[session] ..."));
#include "base/clock.h"
#include "base/log.h"

namespace pelnor::testing {

using LogCapture = base::LogCapture;
using FakeClock = base::FakeClock;

}  // namespace pelnor::testing

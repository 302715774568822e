#pragma once
// Log capture and fake clock for tests, under the testing namespace.
//   pelnor::testing::LogCapture log;  ...  EXPECT_TRUE(log.contains("[session] ..."));
#include "base/test/fake_clock.h"
#include "base/test/log_capture.h"

namespace pelnor::testing {

using LogCapture = base::LogCapture;
using FakeClock = base::FakeClock;

}  // namespace pelnor::testing

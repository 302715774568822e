/*
 * Reads log output back through LogCapture, which collects "[tag] message" lines while it is the
 * innermost capture. Line breaks inside a message are escaped, so one event stays one line.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/test/log_capture.h"

namespace {

TEST(Log, CapturesOneLinePerEventWithItsTag) {
  base::LogCapture capture;
  base::log("session", "stored session unreadable");
  base::logf("quarvelin_pptx::opc", "pptx: skipping unreadable zip entry {}", "a\nb");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[session] stored session unreadable",
                                                       "[quarvelin_pptx::opc] pptx: skipping unreadable zip entry a\\nb"}));
  EXPECT_TRUE(capture.contains("zip entry"));
  capture.clear();
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Log, InnermostCaptureReceivesLinesFromAllThreads) {
  base::LogCapture outer;
  {
    base::LogCapture inner;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([i] { base::logf("t", "{}", i); });
    for (auto& t : threads) t.join();
    // Only the count is checked, because the threads may log in any order.
    EXPECT_EQ(inner.lines().size(), 4u);
  }
  // With inner destroyed, outer receives lines again, and none of inner's.
  base::log("t", "after");
  EXPECT_EQ(outer.lines(), std::vector<std::string>{"[t] after"});
}

}  // namespace

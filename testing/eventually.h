#pragma once
// Waiting in tests for what other threads or processes bring about, with a bound.
//   ASSERT_TRUE(pelnor::testing::eventually([&] { return page->count("saved") == 1; }));
#include <chrono>
#include <functional>

namespace pelnor::testing {

// Checks `done` until it holds or `limit` has passed, running `between` between two checks (by
// default a sleep of a few milliseconds; on the shell loop's thread, pump the loop there instead).
// `done` is checked once more when the limit has passed, so a result that arrives just then
// still counts. True when `done` held.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                const std::function<void()>& between = {});

}  // namespace pelnor::testing

#pragma once
// A Hub coroutine run to its end from a bench, with the shell loop turning meanwhile.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "base/async.h"
#include "platform/shell/app.h"

namespace pelnor::bench_hub {

namespace run_pumping_detail {
template <class T>
base::Task<void> store(base::Task<T> task, std::shared_ptr<std::optional<T>> out, std::shared_ptr<std::atomic<bool>> done) {
  out->emplace(co_await std::move(task));
  *done = true;
}
}  // namespace run_pumping_detail

// Runs `task` on `runtime` while this thread turns the loop of `app`; the task's value.
template <class T>
T run_pumping(base::Runtime& runtime, platform::App& app, base::Task<T> task) {
  auto out = std::make_shared<std::optional<T>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  runtime.spawn(run_pumping_detail::store(std::move(task), out, done), "bench");
  while (!*done) app.pump(std::chrono::milliseconds(1));
  return std::move(**out);
}

}  // namespace pelnor::bench_hub

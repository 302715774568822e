#pragma once
// One kept probe answer, reused while fewer than 2 whole seconds have passed on the monotonic
// clock. The lock is held only to read or replace the slot; a poisoned lock means every caller
// probes afresh and nothing is kept.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/sync.h"

namespace pelnor::bridge {

template <class T>
class ProbeCache {
 public:
  struct Kept {
    base::SteadyTime at;
    std::uint64_t generation = 0;
    T value;
  };

  explicit ProbeCache(std::string name) : slot_(std::move(name)) {}

  std::optional<T> fresh(base::Clock& clock, std::uint64_t generation) {
    auto guard = slot_.lock();
    if (!guard || !**guard) return std::nullopt;
    const Kept& kept = ***guard;
    if (kept.generation != generation || clock.now() - kept.at >= kKeepFor) return std::nullopt;
    return kept.value;
  }

  void store(base::Clock& clock, std::uint64_t generation, T value) {
    auto guard = slot_.lock();
    if (!guard) return;
    **guard = Kept{clock.now(), generation, std::move(value)};
  }

  // As an escaping exception would leave it (tests).
  void poison() { slot_.poison(); }
  void clear_poison() { slot_.clear_poison(); }

 private:
  static constexpr auto kKeepFor = std::chrono::seconds(2);
  base::Guarded<std::optional<Kept>> slot_;
};

}  // namespace pelnor::bridge

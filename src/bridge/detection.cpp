#include "bridge/detection.h"

#include <mutex>
#include <optional>

namespace pelnor::bridge {
namespace {

constexpr auto kKeepFor = std::chrono::seconds(2);

template <class T>
struct Cached {
  std::mutex mutex;
  std::function<T()> probe;
  std::optional<std::pair<base::SteadyTime, T>> kept;

  T get(base::Clock& clock) {
    std::function<T()> run;
    {
      std::lock_guard l(mutex);
      if (kept && clock.now() - kept->first < kKeepFor) return kept->second;
      run = probe;
    }
    T value = run ? run() : T{};
    std::lock_guard l(mutex);
    kept.emplace(clock.now(), value);
    return value;
  }
  void set(std::function<T()> p) {
    std::lock_guard l(mutex);
    probe = std::move(p);
    kept.reset();
  }
};

Cached<ChromeStatus>& chrome_cache() {
  static Cached<ChromeStatus> c;
  return c;
}
Cached<PowerPointStatus>& powerpoint_cache() {
  static Cached<PowerPointStatus> c;
  return c;
}

}  // namespace

ChromeStatus detect_chrome(base::Clock& clock) { return chrome_cache().get(clock); }
PowerPointStatus powerpoint_detect(base::Clock& clock) { return powerpoint_cache().get(clock); }

void detection_probes_set(std::function<ChromeStatus()> chrome, std::function<PowerPointStatus()> powerpoint) {
  chrome_cache().set(std::move(chrome));
  powerpoint_cache().set(std::move(powerpoint));
}

}  // namespace pelnor::bridge

#include "desktop/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/hub_runtime.h"

namespace pelnor::desktop {

namespace {
std::atomic<std::uint64_t> g_requests{0};  // closes and work
std::atomic<bool> g_waiting{false};
std::atomic<std::uint64_t> g_trims{0};
}  // namespace

void heap_trim_after_close() { heap_trim_after_work(); }

void heap_trim_after_work() {
  g_requests.fetch_add(1);
  if (g_waiting.exchange(true)) return;  // the waiting worker sees this request too
  app::HubRuntime& runtime = app::hub_runtime();
  runtime.spawn([&runtime] {
    for (;;) {
      const std::uint64_t seen = g_requests.load();
      if (!runtime.sleep(kHeapTrimQuiet)) {
        g_waiting.store(false);
        return;
      }
      if (g_requests.load() == seen) break;
    }
    // A request from here on asks for a trim of its own.
    g_waiting.store(false);
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
    g_trims.fetch_add(1);
  });
}

std::uint64_t heap_trims_done() { return g_trims.load(); }

}  // namespace pelnor::desktop

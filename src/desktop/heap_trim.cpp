#include "desktop/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/hub_runtime.h"

namespace pelnor::desktop {

namespace {
std::atomic<std::uint64_t> g_closes{0};
std::atomic<bool> g_waiting{false};
std::atomic<std::uint64_t> g_trims{0};
}  // namespace

void heap_trim_after_close() {
  g_closes.fetch_add(1);
  if (g_waiting.exchange(true)) return;  // the waiting worker sees this close too
  app::HubRuntime& runtime = app::hub_runtime();
  runtime.spawn([&runtime] {
    for (;;) {
      const std::uint64_t seen = g_closes.load();
      if (!runtime.sleep(kHeapTrimQuiet)) {
        g_waiting.store(false);
        return;
      }
      if (g_closes.load() == seen) break;
    }
    // A close from here on asks for a trim of its own.
    g_waiting.store(false);
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
    g_trims.fetch_add(1);
  });
}

std::uint64_t heap_trims_done() { return g_trims.load(); }

}  // namespace pelnor::desktop

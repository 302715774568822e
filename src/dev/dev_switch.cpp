#include "dev/dev_switch.h"

#include <atomic>

namespace pelnor::dev {

namespace {
std::atomic<bool> g_switch{false};
}  // namespace

bool dev_tools_switch_on() { return g_switch.load(std::memory_order_acquire); }
void dev_tools_switch_set(bool on) { g_switch.store(on, std::memory_order_release); }

}  // namespace pelnor::dev

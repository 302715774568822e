#pragma once
// A part of the loop's stop whose work cannot be cut off at the drain limit: while `holding`
// gives true, an ending loop waits on past kStopDrainLimit for the parts registered with
// AppHandle::on_stop that are not idle yet (a write that has begun, whose caller must be told
// what became of it).
#include <functional>

#include "platform/shell/fwd.h"

namespace pelnor::platform {

void on_stop_holding(const AppHandle& app, std::function<bool()> holding);

}  // namespace pelnor::platform

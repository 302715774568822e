#pragma once
// The developer switch. Off unless a developer build turns it on at start-up; the product never
// does, and its developer routes refuse without looking at it.
namespace pelnor::dev {

bool dev_tools_switch_on();
void dev_tools_switch_set(bool on);

}  // namespace pelnor::dev

#pragma once
// The labels of windows whose page stopped and was reopened, each reported once to the page
// of that window when it starts again. Nothing in this build adds entries yet.
#include <string>
#include <string_view>

namespace pelnor::app {

// Adds a window whose page process ended and which is being reloaded.
void page_crash_record(std::string_view label);

// Removes every entry for `label` and tells whether there was one.
bool take_page_crash(std::string_view label);

}  // namespace pelnor::app

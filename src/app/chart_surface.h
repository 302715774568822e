#pragma once
// The surface word of charts rendered in the Hub itself: the value of create_chart's
// "surface" that means "here", and the kind of chart reference that names a Hub window.
#include <string_view>

namespace pelnor::app {

inline constexpr std::string_view HUB_SURFACE = "hub";

}  // namespace pelnor::app

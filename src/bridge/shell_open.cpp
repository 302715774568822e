#include "bridge/shell_open.h"

#include "platform/opener.h"

namespace pelnor::bridge {

bool shell_open_target(std::string_view target) {
  // A link names its scheme before any "/"; everything else is a file.
  const auto colon = target.find(':');
  const bool link = colon != std::string_view::npos && colon > 1 && target.substr(0, colon).find('/') == std::string_view::npos;
  auto opener = platform::opener();
  return link ? opener->open_url(target).has_value() : opener->open_path(target).has_value();
}

}  // namespace pelnor::bridge

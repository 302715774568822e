/*
 * Hands the path to the platform opener and, on failure, puts a readable prefix before the
 * opener's own error text.
 */
#include "documents/file_reveal.h"

#include <fmt/format.h>

#include "platform/opener.h"

namespace pelnor::documents {

base::Status reveal_in_explorer(std::string_view path) {
  if (auto status = platform::opener()->reveal(path); !status)
    return base::fail(fmt::format("Could not show the file in File Explorer: {}", status.error()));
  return {};
}

}  // namespace pelnor::documents

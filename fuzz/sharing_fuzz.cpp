// The reader of `sharing.json` and the check of the pages' pass-through paths.
// - Any bytes give a cache or one message, and a cache writes and reads back the same.
// - A path the check lets through stays on its route even for a server that decodes the path
//   once and then resolves "." and "..": it still names a project route or one of the two
//   fixed read routes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "base/text.h"
#include "sharing/sharing_cache.h"
#include "sharing/sharing_call.h"

using namespace pelnor::sharing;

namespace fuzz_sharing_fuzz {

// The path as a lenient server would see it: decoded once, "\" taken as "/", dot segments
// resolved.
std::string server_view(std::string_view path) {
  std::string decoded = base::percent_decode_lossy(path.substr(0, path.find('?')));
  for (char& c : decoded)
    if (c == '\\') c = '/';
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    const std::size_t end = std::min(decoded.find('/', start), decoded.size());
    const std::string segment = decoded.substr(start, end - start);
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
    } else if (segment != "." && !segment.empty()) {
      out.push_back(segment);
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string& s : out) joined += "/" + s;
  return joined;
}

}  // namespace fuzz_sharing_fuzz

FUZZ_TARGET(sharing_fuzz) {
  using namespace fuzz_sharing_fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto cache = pelnor::sharing::sharing_cache_from_text(text)) {
    const std::string written = pelnor::sharing::sharing_cache_to_text(*cache);
    auto again = pelnor::sharing::sharing_cache_from_text(written);
    if (!again || pelnor::sharing::sharing_cache_to_text(*again) != written) std::abort();
  }

  for (std::string_view method : {"GET", "DELETE"}) {
    if (!pelnor::sharing::sharing_call_permitted(method, text)) continue;
    const std::string seen = server_view(text);
    const bool project = seen == "/api/projects" || seen.starts_with("/api/projects/");
    const bool fixed = method == "GET" && (seen == "/api/audit-events" || seen == "/api/organization/members");
    if (!project && !fixed) std::abort();
  }
  return 0;
}

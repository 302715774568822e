#pragma once
// The one HTTP client through which shared template files travel to and from the storage links
// that the account service hands out. The links come from outside: only https (or plain http to
// this computer) is used, a download follows redirects only to such links, an upload none, and
// no account-service header or token is ever sent with them. Blocking.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/http_client.h"
#include "base/result.h"

namespace pelnor::templates {

// The largest template file that is shared: 100 MB.
inline constexpr uint64_t kMaxTemplateFileBytes = 104'857'600;

// Built on first use, shared by every upload and download of the process.
app::HttpClient& template_sync_http_client();

// A storage link's answer, or the reason no answer came.
struct StorageReply {
  int status = 0;
  std::string body;
};

// PUT of the bytes with exactly these headers (in this order). Error: the reason no status came.
base::Result<StorageReply> storage_link_put(std::string_view url, const std::vector<std::pair<std::string, std::string>>& headers,
                                            std::string_view bytes);
// GET of at most kMaxTemplateFileBytes. Error: the reason no whole answer came.
base::Result<StorageReply> storage_link_get(std::string_view url);

}  // namespace pelnor::templates

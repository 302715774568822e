#pragma once
// The loopback endpoint behind a connector sign-in's redirect URI
// ("http://127.0.0.1:<port>/callback"): one read of at most 8 KiB per connection, a 404 for
// any other target, the fixed page for the callback, and the code once the reply's state
// matches the sign-in's. Serves one connection at a time and exactly one callback.
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/result.h"

namespace pelnor::connectors {

inline constexpr std::size_t kRedirectReadMax = 8192;

// The two replies, byte for byte.
extern const std::string_view kRedirectNotFound;
std::string redirect_page_response();

// The callback's outcome from its first request line's target ("/callback?code=..."): the code,
// or "Sign-in was refused: <error>", the mismatch text, "no code returned", or the URL parser's
// text. Nothing when the target is not the callback's.
struct RedirectJudgement {
  bool callback = false;    // the target begins with "/callback"
  bool reply_page = false;  // the page is written (not for a target that does not parse)
  base::Result<std::string> outcome = base::fail("");
};
RedirectJudgement redirect_judge_target(std::string_view target, std::string_view expected_state);

// Ends when a callback request was served or accepting failed (with the system's text). The
// caller bounds the wait and closes the acceptor to drop it.
base::Task<base::Result<std::string>> connector_oauth_redirect_listener(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, std::string expected_state);

}  // namespace pelnor::connectors

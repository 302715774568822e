/*
 * Waits on an acceptor for the browser to come back from a sign-in and yields the code or the
 * reason there is none. For each connection the coroutine reads once, request_target picks the
 * target out of the request line, and redirect_judge_target decides the outcome without any I/O. A
 * connection with no target or a different one sends the loop back to accepting. The first
 * callback ends it, whatever its outcome.
 */
#include "connectors/oauth_redirect_listener.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <optional>

#include "base/text.h"
#include "base/web_url.h"

namespace pelnor::connectors {

namespace asio = boost::asio;
using asio::ip::tcp;

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be private to this file.
const std::string_view kRedirectNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

namespace {

constexpr std::string_view kPageBody =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Pelnor</title></head>"
    "<body style=\"margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#ECECE8;font-family:'Instrument Sans',system-ui,sans-serif;color:#25262B\">"
    "<div style=\"text-align:center\"><h1 style=\"font-size:18px\">Connector signed in</h1>"
    "<p style=\"color:#5B5D66;font-size:14px\">You can close this tab and go back to Pelnor.</p></div></body></html>";

// The request line's second piece, split at runs of white space; nothing when there is none.
std::optional<std::string> request_target(std::string_view bytes) {
  // If the bytes hold no line feed, all of them count as the request line.
  std::u32string line = base::to_utf32(bytes);  // invalid sequences become U+FFFD
  if (auto lf = line.find(U'\n'); lf != std::u32string::npos) {
    line.resize(lf);
    if (!line.empty() && line.back() == U'\r') line.pop_back();
  }
  int piece = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && base::is_white_space(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !base::is_white_space(line[i])) ++i;
    // "GET /callback?code=a HTTP/1.1" gives "/callback?code=a". An empty read or a lone word gives
    // nothing.
    if (++piece == 2) return base::from_utf32(std::u32string_view(line).substr(start, i - start));
  }
  return std::nullopt;
}

// application/x-www-form-urlencoded: "+" is a blank, escapes decoded, invalid UTF-8 replaced.
std::string form_decode(std::string_view value) {
  // Plus signs are replaced before the escapes are decoded, or an escaped plus would turn into a
  // blank too: "a+b%2Bc" must give "a b+c".
  std::string plus(value);
  for (char& c : plus)
    if (c == '+') c = ' ';
  return base::percent_decode_lossy(plus);
}

}  // namespace

std::string redirect_page_response() {
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  // The length is taken from the body in bytes, so the page text can be edited without touching
  // the headers.
  out += std::to_string(kPageBody.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += kPageBody;
  return out;
}

RedirectJudgement redirect_judge_target(std::string_view target, std::string_view expected_state) {
  RedirectJudgement out;
  // The outcome is still the empty failure here, so callers must test callback before they use it.
  if (!target.starts_with("/callback")) return out;
  out.callback = true;
  // The fixed scheme and host only make the target absolute for the parser; nothing but the query
  // is used afterwards.
  auto url = base::web_url_parse("http://127.0.0.1" + std::string(target));
  if (!url) {
    out.outcome = base::fail("invalid URL: the callback address does not parse");
    return out;
  }
  out.reply_page = true;
  std::optional<std::string> code, state, error;
  std::string_view query = url->query ? std::string_view(*url->query) : std::string_view();
  // "code=a&&state=b" gives two pairs, as the empty piece is skipped. A name without "=" counts as
  // present with an empty value, and when a name is repeated the last value wins.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string name = form_decode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
    if (name == "code")
      code = std::move(value);
    else if (name == "state")
      state = std::move(value);
    else if (name == "error")
      error = std::move(value);
  }
  // A refusal is tested first, so it keeps its own text even when the reply carries no state. The
  // code is passed on only after the state has matched.
  if (error)
    out.outcome = base::fail("Sign-in was refused: " + *error);
  else if (!state || *state != expected_state)
    out.outcome = base::fail("Sign-in failed: the reply did not match this request.");
  else if (!code)
    out.outcome = base::fail("Sign-in failed: no code returned.");
  else
    out.outcome = std::move(*code);
  return out;
}

base::Task<base::Result<std::string>> connector_oauth_redirect_listener(std::shared_ptr<tcp::acceptor> acceptor,
                                                                        std::string expected_state) {
  std::array<char, kRedirectReadMax> buffer;
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    // Closing the acceptor makes the pending accept fail, which ends the coroutine here.
    if (ec) co_return base::fail(ec.message());
    std::size_t got = co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) got = 0;  // a read error counts as a read of nothing
    // The buffer is reused between connections, so the view covers just the bytes of this read and
    // not what an earlier one left behind.
    const auto target = request_target(std::string_view(buffer.data(), got));
    if (!target) continue;  // closed without a reply
    RedirectJudgement judged = redirect_judge_target(*target, expected_state);
    if (!judged.callback) {
      co_await asio::async_write(socket, asio::buffer(kRedirectNotFound), asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    if (judged.reply_page) {
      // The page needs a named variable, because asio::buffer only refers to the bytes and they
      // must outlive the write. A failed write does not change the outcome.
      const std::string page = redirect_page_response();
      co_await asio::async_write(socket, asio::buffer(page), asio::redirect_error(asio::use_awaitable, ec));
    }
    // With ec passed in, a peer that has already gone causes no exception and the outcome is still
    // returned.
    socket.shutdown(tcp::socket::shutdown_both, ec);
    co_return std::move(judged.outcome);
  }
}

}  // namespace pelnor::connectors

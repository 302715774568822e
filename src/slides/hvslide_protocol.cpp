/*
 * Answers picture requests of the form /<revision>/<index>.png?w=<width>. hvslide_protocol hands
 * each request to the render pool and waits; there hvslide_answer splits the address, parses it
 * and asks the slide store for the picture. An address of another form gives 400, a slide that
 * cannot be drawn 404 with the reason as text, and a picture 200.
 */
#include "slides/hvslide_protocol.h"

#include <charconv>
#include <future>
#include <memory>

#include "slides/render_pool.h"
#include "slides/slide_render.h"

namespace pelnor::slides {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An optional single "+", then one or more ASCII digits, no overflow.
template <class T>
std::optional<T> unsigned_decimal(std::string_view text) {
  // from_chars takes no "+", so one is removed here; a second one fails the digit test.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  T value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for T ends here: "4294967296" gives nothing for a 32-bit width.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::uint32_t query_width(std::optional<std::string_view> query) {
  if (!query) return kDefaultPictureWidth;
  std::string_view rest = *query;
  for (;;) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    // The first "w=" decides, even when its number is bad: "a=1&w=640" gives 640, but
    // "w=abc&w=640" gives the default width.
    if (piece.starts_with("w=")) return unsigned_decimal<std::uint32_t>(piece.substr(2)).value_or(kDefaultPictureWidth);
    if (amp == std::string_view::npos) return kDefaultPictureWidth;
    rest.remove_prefix(amp + 1);
  }
}

std::string number_text(std::uint64_t index) {
  // Slides are counted from 1 in messages. The largest index is spelled out because adding 1 would
  // wrap it to 0.
  return index == UINT64_MAX ? std::string("18446744073709551616") : std::to_string(index + 1);
}

platform::Bytes to_bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

}  // namespace

// Takes exactly two segments: "/1a2b/0.png" with "w=640" gives revision "1a2b", index 0 and width
// 640. A bad width falls back to the default, while a bad revision or index refuses the request.
std::optional<SlideRequest> slide_request_parse(std::string_view path, std::optional<std::string_view> query) {
  while (path.starts_with('/')) path.remove_prefix(1);
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view revision = path.substr(0, slash);
  const std::string_view file = path.substr(slash + 1);
  if (file.find('/') != std::string_view::npos) return std::nullopt;
  if (revision.empty()) return std::nullopt;
  for (char c : revision)
    if (!is_hex_digit(c)) return std::nullopt;
  if (!file.ends_with(".png") || file.size() == 4) return std::nullopt;
  const auto index = unsigned_decimal<std::uint64_t>(file.substr(0, file.size() - 4));
  if (!index) return std::nullopt;
  return SlideRequest{std::string(revision), *index, query_width(query)};
}

std::pair<std::string, std::optional<std::string>> scheme_address_split(std::string_view url) {
  // Past "scheme:" and, when present, "//authority".
  if (const auto colon = url.find(':'); colon != std::string_view::npos && url.substr(0, colon).find('/') == std::string_view::npos) {
    url.remove_prefix(colon + 1);
    if (url.starts_with("//")) {
      url.remove_prefix(2);
      const auto end = url.find_first_of("/?");
      url = end == std::string_view::npos ? std::string_view{} : url.substr(end);
    }
  }
  // The fragment goes first, so that a "?" inside it is not taken for the start of a query.
  if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  const auto question = url.find('?');
  std::string path(url.substr(0, question));
  if (path.empty()) path = "/";
  std::optional<std::string> query;
  if (question != std::string_view::npos) query = std::string(url.substr(question + 1));
  return {std::move(path), std::move(query)};
}

platform::SchemeResponse text_response(int status, std::string_view body) {
  platform::SchemeResponse response;
  response.status = status;
  response.headers["Content-Type"] = "text/plain; charset=utf-8";
  response.headers["Access-Control-Allow-Origin"] = "*";
  response.body = to_bytes(body);
  return response;
}

platform::SchemeResponse hvslide_answer(SlideStore& store, const platform::SchemeRequest& request) {
  // Declared outside the try so that the handler can still name the slide.
  std::optional<SlideRequest> parsed;
  try {
    const auto [path, query] = scheme_address_split(request.url);
    parsed = slide_request_parse(path, query);
    if (!parsed) return text_response(400, kSlideRequestForm);
    auto picture = store.render(parsed->revision, parsed->index, parsed->width);
    if (!picture) return text_response(404, picture.error());
    platform::SchemeResponse response;
    response.status = 200;
    response.headers["Content-Type"] = "image/png";
    // A blank stand-in for a slide whose drawing failed may draw next time: never kept.
    response.headers["Cache-Control"] = picture->cacheable ? "max-age=31536000, immutable" : "no-store";
    response.headers["Access-Control-Allow-Origin"] = "*";
    response.body = to_bytes(*picture->png);
    return response;
  } catch (...) {
    return text_response(404, "slide " + number_text(parsed ? parsed->index : 0) + " could not be drawn");
  }
}

platform::SchemeResponse hvslide_protocol(platform::AppHandle& /*app*/, const platform::SchemeRequest& request) {
  // The promise is shared because it cannot be copied, while a task held in a std::function must
  // be; sharing also keeps it alive until set_value has returned, even if this call is already
  // over.
  auto answer = std::make_shared<std::promise<platform::SchemeResponse>>();
  auto future = answer->get_future();
  render_pool().post([answer, request] {
    // hvslide_answer never throws, so the promise is kept exactly once.
    answer->set_value(hvslide_answer(slide_store(), request));
  });
  // Blocks the calling thread until the picture is ready. Called on a pool thread, it would hold
  // one worker while waiting for another.
  return future.get();
}

}  // namespace pelnor::slides

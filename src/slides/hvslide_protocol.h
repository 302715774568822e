#pragma once
// The "hvslide" scheme through which pages load slide pictures: "/<revision>/<index>.png?w=<px>"
// answered with the PNG of that slide of a loaded revision, or a short plain-text error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/app.h"

namespace pelnor::slides {

class SlideStore;

struct SlideRequest {
  std::string revision;  // ASCII hex digits, either case; the length is not checked here
  std::uint64_t index = 0;
  std::uint32_t width = 0;  // before clamping
  bool operator==(const SlideRequest&) const = default;
};

inline constexpr std::uint32_t kDefaultPictureWidth = 960;
inline constexpr std::string_view kSlideRequestForm = "expected /<revision>/<index>.png?w=<pixels>";

// Reads a request from the address's path and query (no percent-decoding); nothing when the
// path does not have the form. A missing or unusable first "w=" gives the default width.
std::optional<SlideRequest> slide_request_parse(std::string_view path, std::optional<std::string_view> query);

// The path (before the first "?", "/" when empty) and the query (after it) of an address.
std::pair<std::string, std::optional<std::string>> scheme_address_split(std::string_view url);

// A plain-text answer: Content-Type "text/plain; charset=utf-8", Access-Control-Allow-Origin "*".
platform::SchemeResponse text_response(int status, std::string_view body);

// Answers one request from the store on the calling thread. Never throws: a fault while
// answering gives 404 "slide <n> could not be drawn".
platform::SchemeResponse hvslide_answer(SlideStore& store, const platform::SchemeRequest& request);

// The scheme's handler: the answer is drawn on the render pool and handed back once.
platform::SchemeResponse hvslide_protocol(platform::AppHandle& app, const platform::SchemeRequest& request);

}  // namespace pelnor::slides

// The running Hub of the picture-deck cost tests: the assistant's tool calls, pumped as the Hub's
// loop pumps them, and the two decks a test compares, one of large pictures and its twin of small.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "base/fs.h"
#include "testing/picture_decks.h"
#include "tests/app/api/handlers/handlers_fixture.h"
#include "tests/app/api/handlers/tool_calls.h"

namespace pelnor::pptx_file {

// A sanitizer's allocator holds freed memory back, so there a process's peak says nothing of
// what a call held.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPeakTells = false;
#else
inline constexpr bool kPeakTells = true;
#endif

class PictureDeckToolCalls : public api::handlers::ChartHandlers {
 protected:
  using Json = base::json::Json;
  Json call(std::string name, Json arguments) {
    using namespace std::chrono_literals;
    return api::handlers::call_tool_pumping(std::move(name), std::move(arguments), [this] { app_->pump(5ms); });
  }
  static std::string text(const Json& result) { return api::handlers::tool_result_text(result); }
  // A tool call that must succeed.
  void call_ok(const std::string& tool, const Json& arguments) {
    const Json result = call(tool, arguments);
    EXPECT_EQ(result.at("isError"), false) << text(result);
  }
  // Writes the deck of `slides` slides with `large_picture`'s pictures and its twin with
  // `small_picture`'s, laid out as `pngs`; gives the large deck's bytes.
  std::string write_decks(const testing::PictureDeck& pngs, std::size_t slides, std::string (*large_picture)(std::size_t),
                          std::string (*small_picture)(std::size_t)) {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    std::string large_deck = testing::picture_deck_of(pngs, slides, large_picture, true);
    EXPECT_TRUE(base::write_file_atomic(large, large_deck));
    EXPECT_TRUE(base::write_file_atomic(small, testing::picture_deck_of(pngs, slides, small_picture, true)));
    return large_deck;
  }
  const std::string large = (home_.home() / "large.pptx").string(), small = (home_.home() / "small.pptx").string();
};

}  // namespace pelnor::pptx_file

#pragma once
// Bidirectional levels of one paragraph: a simplified resolution driven by the base direction
// and the right-to-left language of each character's run, and the full algorithm for
// paragraphs with explicit embedding, override or isolate controls.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quarvelin::fonts {

// One level per character; `rtl_language` may be shorter than `chars` (missing = not set).
std::vector<std::uint8_t> bidi_levels(std::string_view text, std::span<const char32_t> chars, bool base_rtl,
                                      std::span<const std::uint8_t> rtl_language);

}  // namespace quarvelin::fonts

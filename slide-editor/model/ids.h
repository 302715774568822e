#pragma once
// The presentation's id counter: every id is the last one plus 1. Ids 0 and 1
// are never handed out, and the counter never wraps.
#include <cstdint>
#include <limits>
#include <optional>

namespace quarvelin::model {

inline constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();

// The next id after last (0 yields 2), stored back into last; none when the
// counter is at its maximum.
inline std::optional<std::uint32_t> id_draw(std::uint32_t& last) {
  if (last == kMaxId) return std::nullopt;
  last = last == 0 ? 2 : last + 1;
  return last;
}

// Like id_draw, but a counter at its maximum keeps handing out the maximum.
inline std::uint32_t id_draw_saturating(std::uint32_t& last) {
  if (const auto id = id_draw(last)) return *id;
  return kMaxId;
}

}  // namespace quarvelin::model

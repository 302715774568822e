#pragma once
// EMF+ playback of one EMF picture: the records that EMF comment records carry. Playing them
// is not built yet: every comment plays nothing, and every EMF draws from its EMF records
// (as a picture written in both forms does).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace quarvelin::metafile {

class PlayerState;

struct EmfPlusState {
  // The picture's frame (origin x, y, size x, y in device units), when it has one.
  std::optional<std::array<double, 4>> picture_rect;
};

std::unique_ptr<EmfPlusState> emfplus_state_new();
// Plays the EMF+ records of one comment's data into the player.
void emfplus_play_comment(EmfPlusState& state, PlayerState& player, std::span<const std::uint8_t> data);

}  // namespace quarvelin::metafile

#pragma once
// The EMF and WMF readers: bytes played record by record into one player, with the frame the
// picture declares; and the decoders of the records that carry more than a few values.
#include <cstdint>
#include <expected>
#include <span>

#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/player.h"

namespace quarvelin::metafile {

// The most points one record draws, and the most characters one text record takes.
inline constexpr std::uint64_t kMaxRecordPoints = 2'000'000;
inline constexpr std::uint32_t kMaxTextChars = 16'384;

enum class FrameKind : std::uint8_t { Device = 0, Physical = 1, NoFrame = 2 };

// Where a played picture lies (device units) and, for a physical frame, its size in points.
struct PictureFrame {
  FrameKind kind = FrameKind::NoFrame;
  PointD natural_size_pt{0, 0};
  PointD origin{0, 0};
  PointD size{0, 0};
};

struct PlayedPicture {
  PlayerState player;
  PictureFrame frame;
};

// What playing one picture may use: the budget its recorded commands are charged to (none: the
// player's own per-picture budget) and the picture tree it belongs to (none: the picture is an
// outermost one and gets a tree of its own), whose nesting depth and shared budgets nested
// pictures see.
struct PlaybackContext {
  RecordBudget* budget = nullptr;
  PictureTree* tree = nullptr;
};

// BadHeader or NoRecords on failure.
std::expected<PlayedPicture, MetafileError> emf_read(std::span<const std::uint8_t> bytes,
                                                     const PlaybackContext& context = {});
std::expected<PlayedPicture, MetafileError> wmf_read(std::span<const std::uint8_t> bytes,
                                                     const PlaybackContext& context = {});

// ---- EMF record decoders: the record's bytes (Size of them) ----
void emr_create_pen(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_ext_create_pen(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_create_brush_indirect(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_create_pattern_brush(PlayerState& s, std::span<const std::uint8_t> rec, bool mono);
void emr_ext_create_font(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_ext_text_out(PlayerState& s, std::span<const std::uint8_t> rec, bool wide);
void emr_small_text_out(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_bit_blt(PlayerState& s, std::span<const std::uint8_t> rec, bool stretch);
void emr_stretch_dibits(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_set_dibits_to_device(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_alpha_blend(PlayerState& s, std::span<const std::uint8_t> rec);
void emr_ext_select_clip_rgn(PlayerState& s, std::span<const std::uint8_t> rec);

// ---- WMF record decoders: the record's bytes (2 x RecordSize of them) ----
void wmf_create_pen(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_create_brush(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_create_font(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_dib_create_pattern_brush(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_text_out(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_ext_text_out(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_pat_blt(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_dib_bit_blt(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_dib_stretch_blt(PlayerState& s, std::span<const std::uint8_t> rec);
void wmf_stretch_dib(PlayerState& s, std::span<const std::uint8_t> rec);

}  // namespace quarvelin::metafile

#pragma once
// The parse behind metafile_parse, for callers that play a picture inside another one: it takes
// the playback context of the picture tree (nesting depth, the budget commands are charged to).
#include <cstdint>
#include <expected>
#include <span>

#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/readers.h"

namespace quarvelin::metafile {

enum class MetafileKind : std::uint8_t { none, emf, wmf };

// EMF when an EMF header with its signature starts the bytes, WMF for a placeable key or a
// plain WMF header, as metafile_sniff recognises them.
MetafileKind metafile_kind(std::span<const std::uint8_t> bytes);

std::expected<MetafileDrawing, MetafileError> metafile_parse_in(std::span<const std::uint8_t> bytes,
                                                                PlaybackContext& context);

}  // namespace quarvelin::metafile

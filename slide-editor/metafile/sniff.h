#pragma once
// Whether picture bytes are a metafile (EMF, EMF+ inside EMF, placeable or plain WMF).
#include <cstdint>
#include <span>

namespace quarvelin::metafile {

// True when the bytes start like a metafile; reads at most the first 44 bytes.
bool metafile_sniff(std::span<const std::uint8_t> bytes);

}  // namespace quarvelin::metafile

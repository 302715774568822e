#include "slide-editor/metafile/emfplus.h"

namespace quarvelin::metafile {

std::unique_ptr<EmfPlusState> emfplus_state_new() { return std::make_unique<EmfPlusState>(); }

void emfplus_play_comment(EmfPlusState&, PlayerState&, std::span<const std::uint8_t>) {}

}  // namespace quarvelin::metafile

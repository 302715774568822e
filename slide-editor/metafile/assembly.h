#pragma once
// Drawing assembly: the commands a reader recorded, in record space, turned into the items of
// a drawing in its own space (points for a physical frame, record units otherwise).
#include <vector>

#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/readers.h"

namespace quarvelin::metafile {

// Consumes the commands. Commands that cannot be represented are dropped; a picture with no
// usable frame and no usable coordinate gives an empty 0 x 0 drawing. Commands recorded under
// one clip list give items sharing one converted list; fills with one pattern share one paint.
MetafileDrawing assemble_drawing(std::vector<DrawCommand> commands, const PictureFrame& frame);

}  // namespace quarvelin::metafile

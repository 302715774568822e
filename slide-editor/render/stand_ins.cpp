#include "slide-editor/render/stand_ins.h"

namespace quarvelin::render {



}  // namespace quarvelin::render

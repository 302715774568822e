#include "slide-editor/pptx/dml_warp_defaults.h"

namespace quarvelin::pptx {

std::vector<double> dml_warp_default_adjusts(std::string_view /*preset*/) {
  // Filled from the geometry library's warp presets once they are in.
  return {};
}

}  // namespace quarvelin::pptx

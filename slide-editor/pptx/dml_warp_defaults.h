#pragma once
// The default adjust values of a text-warp preset, with which the text body
// reader fills the guides a warp leaves out.
#include <string_view>
#include <vector>

namespace quarvelin::pptx {

// Empty for an unknown name.
std::vector<double> dml_warp_default_adjusts(std::string_view preset);

}  // namespace quarvelin::pptx

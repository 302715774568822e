#pragma once
// The presentation's table styles, and the ids a table's tableStyleId stands for.
#include <string>
#include <string_view>

namespace quarvelin::pptx {

// The model's table-style id for a tableStyleId: the built-in id of one of the
// well-known or derived GUIDs (any letter case), "none" for the empty id, else
// the id as given.
std::string table_style_id_normalize(std::string_view id);
// Whether the id, in any letter case, is the derived GUID of a built-in table style.
bool table_style_id_match(std::string_view id);

}  // namespace quarvelin::pptx

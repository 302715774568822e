#pragma once
// Texts that go to an assistant (the instructions, the tool list, the guide resources) were
// written with the maker's name; they leave the adapter with the product's name and home
// folder instead. A few phrases name the maker's own products and keep the name. Tool results,
// error messages and resource addresses never pass through here.
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace pelnor::mcp {

// Literal, case-sensitive replacements over the whole text: the kept phrases are set aside,
// then "~/.halvestrom/", "halvestrom --mcp", "Halvestrom Hub" and "Halvestrom" are replaced in
// that order, then the kept phrases are put back.
std::string mcp_brand_text(std::string_view text);

// The same for every string inside a JSON value; member names, numbers, booleans and null
// stay as they are, and the shape is unchanged.
base::json::Json mcp_brand_json(const base::json::Json& value);

}  // namespace pelnor::mcp

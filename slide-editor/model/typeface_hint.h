#pragma once
// What a typeface element says of the face it wants besides its name: the PANOSE digits, the
// pitch and family byte and the character set. Font resolution uses them to pick an installed
// face of the same kind when the named family is missing.
#include <cstdint>
#include <optional>
#include <string>

namespace quarvelin::model {

struct TypefaceHint {
  std::optional<std::string> panose;  // exactly 20 hexadecimal digits
  std::optional<std::uint8_t> pitch_family;
  std::optional<std::uint8_t> charset;
  bool operator==(const TypefaceHint&) const = default;
};

}  // namespace quarvelin::model

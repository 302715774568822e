#pragma once
// Automatic numbering: the label text of a numbered paragraph for a DrawingML numbering
// scheme name and an item number.
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvelin::fonts {

// Copies of one letter in the Latin alphabet schemes are capped here: a number near 2^32
// would otherwise ask for 165 million letters per label.
inline constexpr std::uint32_t kMaxLatinLetterCopies = 10'000;

std::string autonumber_text(std::string_view scheme, std::uint32_t number);
std::string roman_numeral(std::uint32_t number, bool upper_case);
std::string chinese_numeral(std::uint32_t number);

}  // namespace quarvelin::fonts

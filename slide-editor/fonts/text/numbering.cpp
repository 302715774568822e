/*
 * Builds the label of a numbered paragraph from a scheme name and an item number. The start of the
 * scheme name picks how the number becomes a body (digits, letters, numerals or a circled
 * character), and its end picks the punctuation put around that body. The builders share only
 * constant tables and keep no state, so calls may come in any order. Numbers outside the range of
 * the Roman or Chinese numerals come out as plain decimal digits, while zero has no letter and
 * gives an empty body.
 */
#include "slide-editor/fonts/text/numbering.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

// Letter tables are read by position, and their length is also the cycle after which labels
// double. With these 22 letters, item 22 is the last single letter and item 23 is the first letter
// twice. Adding or dropping an entry renumbers everything after it.
constexpr char32_t kHebrew[] = {0x5D0, 0x5D1, 0x5D2, 0x5D3, 0x5D4, 0x5D5, 0x5D6, 0x5D7, 0x5D8, 0x5D9, 0x5DB,
                                0x5DC, 0x5DE, 0x5E0, 0x5E1, 0x5E2, 0x5E4, 0x5E6, 0x5E7, 0x5E8, 0x5E9, 0x5EA};
constexpr char32_t kArabic1[] = {0x627, 0x628, 0x62A, 0x62B, 0x62C, 0x62D, 0x62E, 0x62F, 0x630, 0x631,
                                 0x632, 0x633, 0x634, 0x635, 0x636, 0x637, 0x638, 0x639, 0x63A, 0x641,
                                 0x642, 0x643, 0x644, 0x645, 0x646, 0x647, 0x648, 0x64A};
// Holds the same 28 letters as kArabic1 in another order, so the two schemes differ in sequence
// but double at the same item.
constexpr char32_t kArabic2[] = {0x627, 0x628, 0x62C, 0x62F, 0x647, 0x648, 0x632, 0x62D, 0x637, 0x64A,
                                 0x643, 0x644, 0x645, 0x646, 0x633, 0x639, 0x641, 0x635, 0x642, 0x631,
                                 0x634, 0x62A, 0x62B, 0x62E, 0x630, 0x636, 0x638, 0x63A};
constexpr char32_t kDevanagariVowels[] = {0x905, 0x906, 0x907, 0x908, 0x909, 0x90A, 0x90B, 0x90F, 0x910, 0x913, 0x914};
// Indexed by digit value, so entry 0 must stay the zero sign. chinese_numeral skips zero digits
// and writes its own sign for them; the ea1Jpn schemes do read entry 0.
constexpr char32_t kIdeographicDigits[] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};

constexpr auto kDevanagariConsonants = [] {
  std::array<char32_t, 33> out{};
  std::size_t k = 0;
  for (char32_t c = 0x915; c <= 0x928; ++c) out[k++] = c;
  for (char32_t c = 0x92A; c <= 0x930; ++c) out[k++] = c;
  out[k++] = 0x932;
  for (char32_t c = 0x935; c <= 0x939; ++c) out[k++] = c;
  return out;
}();
constexpr auto kThai = [] {
  std::array<char32_t, 41> out{};
  std::size_t k = 0;
  out[k++] = 0xE01;
  out[k++] = 0xE02;
  out[k++] = 0xE04;
  for (char32_t c = 0xE07; c <= 0xE23; ++c) out[k++] = c;
  out[k++] = 0xE25;
  for (char32_t c = 0xE27; c <= 0xE2E; ++c) out[k++] = c;
  return out;
}();
// A table with too few writes would end in zeros, so checking the last slot proves that the ranges
// above fill the arrays exactly: 20 + 7 + 1 + 5 = 33 and 3 + 29 + 1 + 8 = 41.
static_assert(kDevanagariConsonants[32] == 0x939 && kThai[40] == 0xE2E);

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  // The size test must come first: the unsigned subtraction would wrap for a short string and
  // substr would throw.
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::string decimal(std::uint32_t n) { return std::to_string(n); }

std::string digits_from(std::uint32_t n, char32_t zero) {
  std::string out;
  for (char d : decimal(n)) base::append_utf8(out, zero + static_cast<char32_t>(d - '0'));
  return out;
}

std::string letter_sequence(std::span<const char32_t> table, std::uint32_t n) {
  if (n == 0) return {};
  const std::uint32_t s = static_cast<std::uint32_t>(table.size());
  // Item 23 of a 22-letter table gives 22 / 22 + 1 = 2 copies of letter 0. Copies stop at 50,
  // while the letter goes on cycling.
  const std::uint32_t copies = std::min((n - 1) / s, 49U) + 1;
  std::string out;
  for (std::uint32_t i = 0; i < copies; ++i) base::append_utf8(out, table[(n - 1) % s]);
  return out;
}

// Repeats one letter instead of counting in base 26: 26 gives Z, 27 gives AA and 28 gives BB.
std::string latin_letters(std::uint32_t n, bool upper) {
  if (n == 0) return {};
  const char letter = static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26);
  const std::uint32_t copies = std::min((n - 1) / 26 + 1, kMaxLatinLetterCopies);
  return std::string(copies, letter);
}

}  // namespace

std::string roman_numeral(std::uint32_t number, bool upper_case) {
  if (number == 0 || number >= 4000) return decimal(number);
  // Values must descend and include the subtractive pairs for the greedy loop to work: 1994 takes
  // m, cm, xc, iv.
  static constexpr std::pair<std::uint32_t, std::string_view> kPairs[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  std::uint32_t rest = number;
  for (const auto& [value, letters] : kPairs) {
    while (rest >= value) {
      out += letters;
      rest -= value;
    }
  }
  return upper_case ? base::ascii_upper(out) : out;
}

std::string chinese_numeral(std::uint32_t number) {
  if (number == 0 || number > 99'999) return decimal(number);
  // One unit per decimal place, none for the ones; five entries are why 99,999 is the limit.
  static constexpr char32_t kUnits[] = {0, 0x5341, 0x767E, 0x5343, 0x4E07};
  const std::string digits = decimal(number);
  const std::size_t k = digits.size();
  std::string out;
  bool zero_before = false;
  for (std::size_t i = 0; i < k; ++i) {
    const int d = digits[i] - '0';
    const char32_t unit = kUnits[k - 1 - i];
    if (i == 0) {
      // A leading one is dropped for two-digit numbers only, so 12 reads ten-two, while 110 keeps
      // its one before the hundred.
      if (!(k == 2 && d == 1)) base::append_utf8(out, kIdeographicDigits[d]);
      if (unit) base::append_utf8(out, unit);
      continue;
    }
    if (d == 0) {
      // A zero is only remembered here and written once before the next nonzero digit. 1005 gets a
      // single zero sign, and the trailing zeros of 100 get none.
      zero_before = true;
      continue;
    }
    if (zero_before) base::append_utf8(out, 0x96F6);
    zero_before = false;
    base::append_utf8(out, kIdeographicDigits[d]);
    if (unit) base::append_utf8(out, unit);
  }
  return out;
}

std::string autonumber_text(std::string_view scheme, std::uint32_t number) {
  // The circled characters are found by subtracting one, which would wrap for item 0.
  const std::uint32_t at_least_one = std::max(number, 1U);
  // Cycles after ten, so item 11 shows the first circle again. The longer circleNumWd names must
  // be tested before plain circleNum, which would match them too.
  if (starts_with(scheme, "circleNumWdWhite")) return base::encode_utf8(0x2460 + (at_least_one - 1) % 10);
  std::string body;
  if (starts_with(scheme, "romanUc")) {
    body = roman_numeral(number, true);
  } else if (starts_with(scheme, "romanLc")) {
    body = roman_numeral(number, false);
  } else if (starts_with(scheme, "alphaUc")) {
    body = latin_letters(number, true);
  } else if (starts_with(scheme, "alphaLc")) {
    body = latin_letters(number, false);
  } else if (starts_with(scheme, "circleNumWdBlack")) {
    return base::encode_utf8(0x2776 + (at_least_one - 1) % 10);
  } else if (starts_with(scheme, "circleNum")) {
    // Stays at the twentieth circle for larger numbers. Circled labels return at once and take no
    // punctuation.
    return base::encode_utf8(0x2460 + std::min(at_least_one - 1, 19U));
  } else if (starts_with(scheme, "ea1Chs") || starts_with(scheme, "ea1Cht")) {
    body = chinese_numeral(number);
  } else if (starts_with(scheme, "ea1Jpn")) {
    body.clear();
    for (char d : decimal(number)) base::append_utf8(body, kIdeographicDigits[d - '0']);
  } else if (starts_with(scheme, "arabicDb")) {
    body = digits_from(number, 0xFF10);
  } else if (starts_with(scheme, "thaiAlpha")) {
    body = letter_sequence(kThai, number);
  } else if (starts_with(scheme, "thaiNum")) {
    body = digits_from(number, 0xE50);
  } else if (starts_with(scheme, "hindiAlpha1")) {
    // Must precede the hindiAlpha test, which also matches this name.
    body = letter_sequence(kDevanagariConsonants, number);
  } else if (starts_with(scheme, "hindiAlpha")) {
    body = letter_sequence(kDevanagariVowels, number);
  } else if (starts_with(scheme, "hindiNum")) {
    body = digits_from(number, 0x966);
  } else if (starts_with(scheme, "arabic1")) {
    body = letter_sequence(kArabic1, number);
  } else if (starts_with(scheme, "arabic2")) {
    body = letter_sequence(kArabic2, number);
  } else if (starts_with(scheme, "hebrew2")) {
    body = letter_sequence(kHebrew, number);
  } else {
    body = decimal(number);
  }
  // East Asian and double-byte schemes take the full-width full stop; the other schemes take the
  // ASCII one.
  const std::string_view period = starts_with(scheme, "ea1") || starts_with(scheme, "arabicDb") ? "\uFF0E" : ".";
  if (ends_with(scheme, "ParenBoth")) return "(" + body + ")";
  if (ends_with(scheme, "ParenR")) return body + ")";
  if (ends_with(scheme, "Period")) return body + std::string(period);
  if (ends_with(scheme, "Minus")) return body + "-";
  // A scheme with none of these endings shows the bare body.
  return body;
}

}  // namespace quarvelin::fonts

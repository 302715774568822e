/*
 * Gives each character of a paragraph its embedding level, by one of three routes. Plain
 * left-to-right text returns zeros at once, and text with explicit controls goes to the full
 * algorithm. Everything else runs through ordered passes that rewrite two arrays, the classes and
 * then the simpler types, until no neutral is left and types map straight to levels. The passes
 * depend on their order, since each reads what earlier ones have already settled.
 */
#include "slide-editor/fonts/text/bidi.h"

#include <optional>

#include "slide-editor/fonts/text/unicode.h"

namespace quarvelin::fonts {
namespace {

enum class Type : std::uint8_t { L, R, Number, Neutral };
enum class Dir : std::uint8_t { Ltr, Rtl };

bool is_control(BidiClass c) {
  switch (c) {
    case BidiClass::LRE: case BidiClass::RLE: case BidiClass::LRO: case BidiClass::RLO: case BidiClass::PDF:
    case BidiClass::LRI: case BidiClass::RLI: case BidiClass::FSI: case BidiClass::PDI:
      return true;
    default:
      return false;
  }
}

// Numbers count as right to left when a neighbour asks for their direction, although they end up
// at level 2 themselves. A neutral has no direction, so callers keep looking or fall back to the
// base.
std::optional<Dir> dir_of(Type t) {
  switch (t) {
    case Type::L: return Dir::Ltr;
    case Type::R: case Type::Number: return Dir::Rtl;
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<std::uint8_t> bidi_levels(std::string_view text, std::span<const char32_t> chars, bool base_rtl,
                                      std::span<const std::uint8_t> rtl_language) {
  const std::size_t n = chars.size();
  if (n == 0) return {};
  // The length test lets a short flag list stand for unset flags instead of being read past its
  // end.
  auto flagged = [&](std::size_t i) { return i < rtl_language.size() && rtl_language[i] != 0; };

  // 1. Fast path.
  bool any_flag = false;
  for (std::size_t i = 0; i < n && !any_flag; ++i) any_flag = flagged(i);
  // Zeros are also what the passes below would give here: with no flags and a left-to-right base,
  // digits, neutrals and white space all end as L.
  if (!any_flag && !base_rtl) {
    bool plain = true;
    for (char32_t c : chars) {
      const BidiClass k = bidi_class(c);
      if (k == BidiClass::R || k == BidiClass::AL || k == BidiClass::AN || is_control(k)) {
        plain = false;
        break;
      }
    }
    if (plain) return std::vector<std::uint8_t>(n, 0);
  }

  // 2. Classes.
  std::vector<BidiClass> cls(n);
  bool controls = false;
  for (std::size_t i = 0; i < n; ++i) {
    cls[i] = bidi_class(chars[i]);
    controls = controls || is_control(cls[i]);
  }
  const std::uint8_t base_level = base_rtl ? 1 : 0;

  // 3. Explicit controls: the full algorithm, flags ignored.
  if (controls) {
    const IndexedText indexed = indexed_text(text);
    std::vector<std::uint8_t> full;
    // The text is decoded again, so its character count may differ from the caller's. In that case
    // the result stays empty and every character gets the base level.
    if (indexed.chars.size() == n) full = full_bidi_levels(indexed, base_level);
    std::vector<std::uint8_t> out(n, base_level);
    for (std::size_t i = 0; i < n && i < full.size(); ++i) out[i] = full[i];
    return out;
  }

  // 4.1 Non-spacing marks.
  for (std::size_t i = 0; i < n; ++i) {
    if (cls[i] != BidiClass::NSM) continue;
    // Reading the class already rewritten at i - 1 lets a chain of marks inherit from the
    // character that starts it. A mark at the very start has nothing before it and takes the base
    // direction.
    cls[i] = i == 0 ? (base_rtl ? BidiClass::R : BidiClass::L) : cls[i - 1];
  }
  // 4.2 Types.
  std::vector<Type> type(n, Type::Neutral);
  std::optional<BidiClass> last_strong;
  for (std::size_t i = 0; i < n; ++i) {
    switch (cls[i]) {
      case BidiClass::AL: case BidiClass::R:
        type[i] = Type::R;
        last_strong = BidiClass::R;
        break;
      case BidiClass::L:
        type[i] = Type::L;
        last_strong = BidiClass::L;
        break;
      case BidiClass::AN:
        type[i] = Type::Number;
        break;
      case BidiClass::EN:
        // European digits become numbers only in a flagged run whose last strong character is not
        // L. In a flagged "abc 12" the digits stay L; with no strong character before them they
        // are numbers.
        type[i] = flagged(i) && last_strong != BidiClass::L ? Type::Number : Type::L;
        break;
      default:
        type[i] = Type::Neutral;
    }
  }
  // 4.3 Separators and terminators inside flagged runs.
  for (std::size_t i = 0; i < n; ++i) {
    if (!flagged(i) || type[i] != Type::Neutral) continue;
    const BidiClass k = cls[i];
    // One separator joins two numbers, as in "1,2". In "1,,2" neither comma has a number on both
    // sides, so both stay neutral.
    if ((k == BidiClass::CS || k == BidiClass::ES) && i > 0 && i + 1 < n && type[i - 1] == Type::Number &&
        type[i + 1] == Type::Number) {
      type[i] = Type::Number;
    } else if (k == BidiClass::ET) {
      // Going left to right carries a number through a series of terminators after it. For
      // terminators in front, the scan skips the rest of the series to see whether a number
      // follows.
      bool number = i > 0 && type[i - 1] == Type::Number;
      if (!number) {
        std::size_t j = i + 1;
        while (j < n && cls[j] == BidiClass::ET) ++j;
        number = j < n && type[j] == Type::Number;
      }
      if (number) type[i] = Type::Number;
    }
  }
  // 4.4 Neutrals outside flagged runs.
  for (std::size_t i = 0; i < n; ++i) {
    // White space is left neutral for the last neutral pass, which needs to see both of its sides.
    if (type[i] == Type::Neutral && !flagged(i) && cls[i] != BidiClass::S && cls[i] != BidiClass::WS) type[i] = Type::L;
  }
  // 4.5 Next direction.
  std::vector<std::optional<Dir>> next(n + 1);
  // Filled backwards, so each entry holds the direction of the nearest settled character at or
  // after it. The extra last entry stays empty and ends the lookup.
  for (std::size_t i = n; i-- > 0;) next[i] = type[i] != Type::Neutral ? dir_of(type[i]) : next[i + 1];
  // 4.6 Flagged neutral runs.
  const Dir base_dir = base_rtl ? Dir::Rtl : Dir::Ltr;
  std::optional<Dir> previous;
  for (std::size_t i = 0; i < n;) {
    if (!(flagged(i) && type[i] == Type::Neutral)) {
      if (auto d = dir_of(type[i])) previous = d;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && flagged(j) && type[j] == Type::Neutral) ++j;
    const Dir before = previous.value_or(base_dir);
    const Dir after = j < n && next[j] ? *next[j] : base_dir;
    // A run between opposite directions becomes right to left whatever the base is. With nothing
    // settled on one side, the base direction stands in for it.
    const Dir d = before == after ? before : Dir::Rtl;
    for (std::size_t k = i; k < j; ++k) type[k] = d == Dir::Rtl ? Type::R : Type::L;
    previous = d;
    i = j;
  }
  // 4.7 Remaining neutrals (white space outside flagged runs), a run at a time. Between two
  // positions of one direction (numbers count as right to left) the run takes it; between the
  // two directions it takes the paragraph's, so that a number or a Latin word inside
  // right-to-left text keeps one space on each side. A run at the start is L; one at the end
  // takes the type before it.
  const auto as_strong = [](Type t) { return t == Type::Number ? Type::R : t; };
  for (std::size_t i = 0; i < n;) {
    if (type[i] != Type::Neutral) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && type[j] == Type::Neutral) ++j;
    Type t = Type::L;
    if (i > 0) {
      const Type before = as_strong(type[i - 1]);
      // The type before is never neutral, because the run starts at its first neutral. It has also
      // been through as_strong, so a space ending the text after a number becomes R at level 1,
      // not a number at level 2.
      t = j == n || before == as_strong(type[j]) ? before : base_rtl ? Type::R : Type::L;
    }
    for (std::size_t k = i; k < j; ++k) type[k] = t;
    i = j;
  }
  // 4.8 Levels.
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (type[i]) {
      // L needs level 2 in a right-to-left paragraph, the next even level above base 1. Numbers
      // take 2 under either base, so their digits still read left to right inside level 1 text.
      case Type::L: out[i] = base_rtl ? 2 : 0; break;
      case Type::R: out[i] = 1; break;
      default: out[i] = 2; break;
    }
  }
  return out;
}

}  // namespace quarvelin::fonts

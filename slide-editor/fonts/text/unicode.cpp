/*
 * Wraps ICU's break iterators, bidi algorithm and character properties so that callers work in
 * scalar indexes. indexed_text builds the offset tables first; the segmentation and bidi functions
 * then encode the text as UTF-16, run ICU and translate its unit offsets back through those
 * tables. When ICU can't be used, line breaking reports no breaks, clustering makes each scalar
 * its own cluster, and bidi returns an empty vector.
 */
#include "slide-editor/fonts/text/unicode.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <limits>
#include <memory>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

// Relies on indexed_text having replaced surrogates and values above 0x10FFFF, so each scalar
// becomes one unit or one valid pair. U+1F600, for example, becomes D83D DE00.
std::u16string utf16_of(const IndexedText& text) {
  std::u16string out;
  out.reserve(text.utf16_offsets.empty() ? 0 : text.utf16_offsets.back());
  for (char32_t c : text.chars) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The calling thread's break iterator of the kind, set to the units; nothing when ICU fails.
// Opening one loads its rules, which costs more than finding a paragraph's breaks, so each
// thread keeps one of each kind and only gives it new text.
UBreakIterator* break_iterator_over(UBreakIteratorType type, const std::u16string& units) {
  // ICU keeps a pointer to the units instead of copying them, so the caller's string must outlive
  // its use of the iterator. The iterator stays owned by this slot, and another call for the same
  // kind on the same thread moves it to the new text.
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> line, character;
  auto& slot = type == UBRK_LINE ? line : character;
  UErrorCode status = U_ZERO_ERROR;
  if (!slot) {
    slot.reset(ubrk_open(type, "", units.data(), static_cast<int32_t>(units.size()), &status));
  } else {
    ubrk_setText(slot.get(), units.data(), static_cast<int32_t>(units.size()), &status);
  }
  if (U_FAILURE(status)) {
    // Dropping the failed iterator makes the next call open a new one.
    slot.reset();
    return nullptr;
  }
  return slot.get();
}

// ICU takes lengths as int32_t. Reading the last offset is valid even for empty text, because
// finish_offsets stores an end entry.
bool fits_int32(const IndexedText& text) {
  return text.utf16_offsets.back() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
}

// Scalar index of every UTF-16 unit offset that begins a scalar (n + 1 entries used).
std::vector<std::int64_t> unit_to_scalar(const IndexedText& text) {
  // A unit in the middle of a surrogate pair keeps -1. For a, U+1F600, b the offsets are 0, 1, 3,
  // 4 and the map is 0, 1, -1, 2, 3.
  std::vector<std::int64_t> map(text.utf16_offsets.back() + 1, -1);
  for (std::size_t i = 0; i < text.utf16_offsets.size(); ++i) map[text.utf16_offsets[i]] = static_cast<std::int64_t>(i);
  return map;
}

// The entry pushed after the loop is the end, so even empty text has one offset of 0. Byte widths
// follow UTF-8: U+00E9 adds 2 bytes and 1 unit, U+1F600 adds 4 bytes and 2 units.
void finish_offsets(IndexedText& out) {
  out.byte_offsets.reserve(out.chars.size() + 1);
  out.utf16_offsets.reserve(out.chars.size() + 1);
  std::size_t bytes = 0;
  std::size_t units = 0;
  for (char32_t c : out.chars) {
    out.byte_offsets.push_back(bytes);
    out.utf16_offsets.push_back(units);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    units += c >= 0x10000 ? 2 : 1;
  }
  out.byte_offsets.push_back(bytes);
  out.utf16_offsets.push_back(units);
}

}  // namespace

IndexedText indexed_text(std::string_view utf8) {
  IndexedText out;
  out.chars = base::to_utf32(utf8);
  // This has to precede the re-encoding below. byte_offsets refer to out.utf8, which can differ
  // from the argument when that held invalid bytes.
  for (char32_t& c : out.chars) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = base::kReplacementChar;
  }
  out.utf8 = base::from_utf32(out.chars);
  finish_offsets(out);
  return out;
}

IndexedText indexed_text(std::u32string_view chars) {
  IndexedText out;
  out.chars.assign(chars.begin(), chars.end());
  // Replacement is one for one, so scalar indexes still match the caller's.
  for (char32_t& c : out.chars) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = base::kReplacementChar;
  }
  out.utf8 = base::from_utf32(out.chars);
  finish_offsets(out);
  return out;
}

std::vector<std::uint8_t> line_break_opportunities(const IndexedText& text) {
  const std::size_t n = text.chars.size();
  std::vector<std::uint8_t> out(n + 1, kBreakNone);
  if (n == 0 || !fits_int32(text)) return out;
  const std::u16string units = utf16_of(text);
  UBreakIterator* it = break_iterator_over(UBRK_LINE, units);
  if (it == nullptr) return out;
  const auto map = unit_to_scalar(text);
  // The iterator starts at 0 and ubrk_next moves on from there, so index 0 isn't reported. The end
  // of the text is a boundary too, which is why the result has n + 1 entries.
  for (int32_t pos = ubrk_next(it); pos != UBRK_DONE; pos = ubrk_next(it)) {
    const auto at = static_cast<std::size_t>(pos);
    if (at == 0 || at >= map.size() || map[at] < 0) continue;
    // The status belongs to the boundary just returned, so it must be read before the next
    // ubrk_next. In "ab\ncd" the boundary at 3 has a hard status and becomes mandatory.
    const int32_t rule = ubrk_getRuleStatus(it);
    out[static_cast<std::size_t>(map[at])] =
        rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT ? kBreakMandatory : kBreakAllowed;
  }
  return out;
}

std::vector<std::uint8_t> grapheme_starts(const IndexedText& text) {
  const std::size_t n = text.chars.size();
  std::vector<std::uint8_t> out(n, 0);
  if (n == 0) return out;
  out[0] = 1;
  if (!fits_int32(text)) {
    for (auto& b : out) b = 1;
    return out;
  }
  const std::u16string units = utf16_of(text);
  UBreakIterator* it = break_iterator_over(UBRK_CHARACTER, units);
  if (it == nullptr) {
    for (auto& b : out) b = 1;
    return out;
  }
  const auto map = unit_to_scalar(text);
  for (int32_t pos = ubrk_next(it); pos != UBRK_DONE; pos = ubrk_next(it)) {
    const auto at = static_cast<std::size_t>(pos);
    // ICU also reports the end of the text; the test against n drops it because this result has no
    // end entry.
    if (at < map.size() && map[at] >= 0 && static_cast<std::size_t>(map[at]) < n) out[static_cast<std::size_t>(map[at])] = 1;
  }
  return out;
}

std::vector<std::uint8_t> full_bidi_levels(const IndexedText& text, std::uint8_t paragraph_level) {
  const std::size_t n = text.chars.size();
  if (n == 0 || !fits_int32(text)) return {};
  const std::u16string units = utf16_of(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_open());
  if (!bidi) return {};
  // The bidi object refers to the units without copying them. They are declared before it and so
  // are destroyed after it.
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), paragraph_level & 1, nullptr, &status);
  if (U_FAILURE(status)) return {};
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status) || levels == nullptr) return {};
  const auto count = static_cast<std::size_t>(ubidi_getLength(bidi.get()));
  std::vector<std::uint8_t> out(n, paragraph_level & 1);
  for (std::size_t i = 0; i < n; ++i) {
    // Both halves of a surrogate pair have the same level, so reading the first unit is enough.
    const std::size_t unit = text.utf16_offsets[i];
    if (unit < count) out[i] = levels[unit];
  }
  return out;
}

// The cast works because the enum repeats ICU's numeric values; renumbering it would break this.
BidiClass bidi_class(char32_t c) { return static_cast<BidiClass>(u_charDirection(static_cast<UChar32>(c))); }

bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

std::optional<char32_t> upper_single(char32_t c) {
  UChar src[2];
  int32_t len = 0;
  if (c >= 0x10000) {
    src[0] = U16_LEAD(c);
    src[1] = U16_TRAIL(c);
    len = 2;
  } else {
    src[0] = static_cast<UChar>(c);
    len = 1;
  }
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t out_len = u_strToUpper(dest, 8, src, len, "", &status);
  if (U_FAILURE(status) || out_len <= 0 || out_len > 2) return std::nullopt;
  UChar32 result = 0;
  int32_t i = 0;
  U16_NEXT(dest, i, out_len, result);
  // Units left over mean that the mapping is longer than one scalar. U+00DF maps to SS: one unit
  // is read out of two, so the result is empty. A surrogate pair is read whole and passes.
  if (i != out_len) return std::nullopt;
  return static_cast<char32_t>(result);
}

}  // namespace quarvelin::fonts

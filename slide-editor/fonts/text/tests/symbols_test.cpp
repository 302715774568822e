/*
 * Checks how a bullet character plus an optional font name becomes a drawable character. The first
 * test runs a table through bullet_symbol_to_unicode, which needs no installed font, and the
 * second pins which names is_symbol_font accepts. The last resolves faces from the process-wide
 * font database and checks when a face yields its own private-use code and when a Unicode
 * look-alike.
 */
#include "slide-editor/fonts/text/symbols.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/resolve.h"

namespace quarvelin::fonts {
namespace {

// The text is UTF-32 so that byte codes and private-use codes can be written as plain code points.
// An empty font means that no name is passed, which is a different case from an ordinary name such
// as Arial.
struct MapCase {
  std::u32string text;
  std::optional<const char*> font;
  char32_t expected;
};

TEST(BulletSymbols, SymbolMapsByFontAndByte) {
  // A byte code and its private-use form, 0xF000 plus the byte, must agree: 0xA7 under Wingdings
  // and 0xF0A7 both give 0x25AA. The second form gives it even with Arial or no font, while a
  // plain byte needs the symbol font's name.
  const MapCase cases[] = {
      {U"\u00A7", "Wingdings", 0x25AA},
      {U"\uF0A7", std::nullopt, 0x25AA},
      {U"\uF0A7", "Arial", 0x25AA},
      {U"l", "WINGDINGS", 0x25CF},
      {U"\u00D8", "Wingdings", 0x27A2},
      {U"q", "Wingdings", 0x2751},
      {U"z", "Wingdings", 0x2318},
      {U"\u007F", "Wingdings", 0x2022},
      {U"-", "Symbol", 0x2212},
      {U"a", "Symbol", 0x03B1},
      {U"W", "Symbol", 0x03A9},
      {U"\u00B7", "Symbol", 0x2022},
      {U"\uF0B7", "Symbol", 0x2022},
      {U"\u00E5", "Symbol", 0x2211},
      {U"\u00E8", "Wingdings", 0x1F87A},
      {U"\uF0E8", "Wingdings", 0x1F87A},
      {U"\u00F0", "Wingdings", 0x21E8},
      {U"J", "Wingdings", 0x263A},
      {U"\u008C", "Wingdings", 0x2776},
      {U"\u00BA", "Wingdings", 0x1F553},
      {U"\u272D", "Wingdings", 0x272D},  // written as itself, not a byte code
      {U"\u2605", "Webdings", 0x2605},
      {U"\u2713", "Wingdings 2", 0x2713},
      {U"n", "My Symbolic Font", 0x25A0},
      {U"z", "Wingdings 3", 0x25B6},
      {U"", "Wingdings 3", 0x25B6},
      {U"p", "Wingdings 3", 0x25B2},
      {U"|", "Wingdings 3", 0x25C4},
      {U"\u00C6", "Wingdings 3", 0x2794},
      {U"\u0097", "Wingdings 2", 0x25CF},
      {U"P", "Wingdings 2", 0x2713},
      {U"\u00EA", "Wingdings 2", 0x2605},
      {U"\u00B7", "Wingdings 2", 0x25CB},
      {U"\u00A3", "Wingdings 2", 0x25C6},
      {U"a", "Webdings", 0x2713},
      {U"z", "Webdings", 0x2022},
      {U"3", "webdings", 0x25C0},
      {U"", "Arial", 0x2022},
      {U"", std::nullopt, 0x2022},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> font = c.font ? std::optional<std::string_view>(*c.font) : std::nullopt;
    // Comparing whole strings also catches extra characters in the result. The failure message
    // gives the font, or a dash for none, and the first code point as a number.
    EXPECT_EQ(base::to_utf32(bullet_symbol_to_unicode(base::from_utf32(c.text), font)), std::u32string(1, c.expected))
        << c.font.value_or("-") << " " << static_cast<std::uint32_t>(c.text.empty() ? 0 : c.text[0]);
  }
  // Any other font keeps the first grapheme cluster whole.
  EXPECT_EQ(bullet_symbol_to_unicode("e\u0301xyz", "Arial"), "e\u0301");
  EXPECT_EQ(bullet_symbol_to_unicode("\u2013 rest", std::nullopt), "\u2013");
}

// Case is ignored, but Symbol has to be the whole name, whereas Wingdings 2 passes with its
// number.
TEST(BulletSymbols, SymbolFontNames) {
  EXPECT_TRUE(is_symbol_font("Symbol"));
  EXPECT_TRUE(is_symbol_font("SYMBOL"));
  EXPECT_FALSE(is_symbol_font("Symbol Sans"));
  EXPECT_FALSE(is_symbol_font("My Symbol"));
  EXPECT_TRUE(is_symbol_font("Wingdings 2"));
  EXPECT_TRUE(is_symbol_font("webdings"));
  EXPECT_TRUE(is_symbol_font("Marlett"));
  EXPECT_FALSE(is_symbol_font("Arial"));
}

TEST(BulletSymbols, InstalledSymbolFontGivesItsOwnCode) {
  FontDatabase& db = font_database();
  const FaceHandle wingdings = font_resolve_family(db, "Wingdings", "Regular");
  ASSERT_EQ(wingdings->family, "Wingdings");
  // The letter l is 0x6C, so the private-use code is 0xF000 + 0x6C = 0xF06C. The requested name
  // matches the face's family regardless of case.
  EXPECT_EQ(symbol_face_char(*wingdings, "l", "WINGDINGS"), U'\uF06C');
  EXPECT_EQ(symbol_face_char(*wingdings, "l", std::nullopt), std::nullopt);
  EXPECT_EQ(symbol_face_char(*wingdings, "l", "Wingdings 2"), std::nullopt);  // not the requested font
  EXPECT_EQ(symbol_face_char(*wingdings, "", "Wingdings"), std::nullopt);
  EXPECT_EQ(symbol_font_char(*wingdings, "Wingdings", U'l'), U'\uF06C');
  // An ideograph is no byte code, so there is nothing to return even though face and name match.
  EXPECT_EQ(symbol_font_char(*wingdings, "Wingdings", U'\u4E00'), std::nullopt);
  EXPECT_EQ(symbol_font_char(*wingdings, "Arial", U'l'), std::nullopt);
  // Marlett is not installed: no map applies to the letter a, so it stays.
  const FaceHandle marlett = font_resolve_family(db, "Marlett", "Regular");
  EXPECT_EQ(symbol_font_char(*marlett, "Marlett", U'a'), U'a');
  // A substitute for Wingdings 3 draws the Unicode look-alike.
  const FaceHandle substitute = font_resolve_family(db, "Wingdings 3", "Regular");
  EXPECT_EQ(symbol_font_char(*substitute, "Wingdings 3", U'p'), U'\u25B2');
}

}  // namespace
}  // namespace quarvelin::fonts

// The break, cluster and full-bidi wrappers against the Unicode 15.0 conformance files of
// Debian's unicode-data (ICU 72's Unicode version), in scalar indexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <charconv>
#include <sstream>

#include "base/num.h"
#include "slide-editor/fonts/text/unicode.h"

namespace quarvelin::fonts {
namespace {

std::filesystem::path data_file(const char* relative) { return std::filesystem::path(UNICODE_DATA_DIR) / relative; }

// Cases of a break test file: the characters and, per index 0..n, whether a break stands there.
struct BreakCase {
  std::u32string chars;
  std::vector<bool> breaks;
  std::string line;
};

std::vector<BreakCase> read_break_tests(const std::filesystem::path& path) {
  std::vector<BreakCase> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string body = line.substr(0, line.find('#'));
    std::istringstream words(body);
    std::string word;
    BreakCase c;
    c.line = line;
    while (words >> word) {
      if (word == "\xC3\xB7") {  // ÷
        c.breaks.push_back(true);
      } else if (word == "\xC3\x97") {  // ×
        c.breaks.push_back(false);
      } else {
        std::uint32_t cp = 0;
        std::from_chars(word.data(), word.data() + word.size(), cp, 16);
        c.chars.push_back(static_cast<char32_t>(cp));
      }
    }
    if (!c.chars.empty() && c.breaks.size() == c.chars.size() + 1) out.push_back(std::move(c));
  }
  return out;
}

// ICU's root line rules keep a hyphen, comma or full stop with what follows it where the file
// breaks ("-#", ",0", "a.2"): its number tailoring of LB25. Combining marks between count
// with the character before them.
bool icu_number_tailoring(const std::u32string& chars, std::size_t i, std::uint8_t got) {
  // ... and lets a number begin with a full stop after a space (" .35").
  if (got != kBreakNone) return chars[i] == 0x2E && i + 1 < chars.size() && chars[i + 1] >= '0' && chars[i + 1] <= '9';
  std::size_t k = i;
  while (k > 0 && (chars[k - 1] == 0x0308 || chars[k - 1] == 0x0301)) --k;
  return k > 0 && (chars[k - 1] == 0x2D || chars[k - 1] == 0x2C || chars[k - 1] == 0x2E);
}

TEST(UnicodeConformance, LineBreakTest) {
  const auto path = data_file("auxiliary/LineBreakTest.txt");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (Debian package unicode-data)";
  const auto cases = read_break_tests(path);
  ASSERT_GT(cases.size(), 7'000U);
  std::size_t failures = 0;
  for (const auto& c : cases) {
    const auto breaks = line_break_opportunities(indexed_text(c.chars));
    for (std::size_t i = 1; i < c.chars.size(); ++i) {
      if ((breaks[i] != kBreakNone) != c.breaks[i]) {
        if (icu_number_tailoring(c.chars, i, breaks[i])) continue;
        if (++failures <= 5) ADD_FAILURE() << "at " << i << ": " << c.line;
        break;
      }
    }
  }
  EXPECT_EQ(failures, 0U) << "of " << cases.size();
}

TEST(UnicodeConformance, MandatoryBreaksFollowHardBreaks) {
  const auto breaks = line_break_opportunities(indexed_text(std::u32string_view(U"ab\ncd e\u2028f")));
  EXPECT_EQ(breaks[3], kBreakMandatory);
  EXPECT_EQ(breaks[6], kBreakAllowed);
  EXPECT_EQ(breaks[8], kBreakMandatory);
  EXPECT_EQ(breaks[1], kBreakNone);
}

TEST(UnicodeConformance, GraphemeBreakTest) {
  const auto path = data_file("auxiliary/GraphemeBreakTest.txt");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (Debian package unicode-data)";
  const auto cases = read_break_tests(path);
  ASSERT_GT(cases.size(), 500U);
  std::size_t failures = 0;
  for (const auto& c : cases) {
    const auto starts = grapheme_starts(indexed_text(c.chars));
    for (std::size_t i = 0; i < c.chars.size(); ++i) {
      if ((starts[i] != 0) != c.breaks[i]) {
        if (++failures <= 30) ADD_FAILURE() << "at " << i << ": " << c.line;
        break;
      }
    }
  }
  EXPECT_EQ(failures, 0U) << "of " << cases.size();
}

// Lines where ICU 72's resolved levels differ from the file: a combining mark after a bracket
// pair at the end of the text, isolate initiators inside overflowing embeddings, more bracket
// pairs than the pair stack holds, and an embedding inside text without right-to-left
// characters (ICU leaves such text at the paragraph level). Keyed by the code points and the
// direction field; any other difference fails.
bool known_icu_difference(const std::string& line) {
  static const char* const kKnown[] = {
      "202E 0061 202A 0062 202C 2066 0063 2069 202A 0064 202C 0065 202C;1",
      "202D 0661 202B 0662 202C 2068 0663 2069 202B 0664 202C 0665 202C;0",
      "0061 0028 0062 0029 0331;1",
      "0061 0028 0332 0062 0029 0333;1",
      "05D0 0028 05D1 0029 0331;0",
      "05D0 0028 0332 05D1 0029 0333;0",
      "0661 0028 0662 0029 0331;0",
      "0661 0028 0332 0662 0029 0333;0",
      "0041 200F 005B 05D0 005D 200D 20D6;0",
      "0041 200F 005B 200D 20D6 05D0 005D 200D 20D6;0",
      "0041 200F 005B 200D 200B 20D6 05D0 005D 200B 200D 20D6;0",
      "0061 202A 0062 202C 0020 0031 0020 0032;0",
  };
  for (const char* known : kKnown) {
    if (line.starts_with(std::string(known) + ";")) return true;
  }
  // 64 opening and 64 closing parentheses: past the 63-entry bracket stack.
  return line.starts_with("0061 0028 0028 0028 0028") && line.size() > 600;
}

TEST(UnicodeConformance, BidiCharacterTest) {
  const auto path = data_file("BidiCharacterTest.txt");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (Debian package unicode-data)";
  std::ifstream in(path);
  std::string line;
  std::size_t cases = 0;
  std::size_t failures = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, ';');) fields.push_back(f);
    if (fields.size() < 4) continue;
    // The paragraph level is always given here, never detected: auto-direction cases do not apply.
    if (fields[1] == "2") continue;
    std::u32string chars;
    std::istringstream cps(fields[0]);
    for (std::string w; cps >> w;) {
      std::uint32_t cp = 0;
      std::from_chars(w.data(), w.data() + w.size(), cp, 16);
      chars.push_back(static_cast<char32_t>(cp));
    }
    std::vector<std::string> expected;
    std::istringstream lv(fields[3]);
    for (std::string w; lv >> w;) expected.push_back(w);
    ++cases;
    const auto levels = full_bidi_levels(indexed_text(chars), fields[1] == "1" ? 1 : 0);
    bool ok = levels.size() == expected.size();
    for (std::size_t i = 0; ok && i < expected.size(); ++i) {
      if (expected[i] == "x") continue;
      ok = std::to_string(levels[i]) == expected[i];
    }
    if (!ok && known_icu_difference(line)) continue;
    if (!ok && ++failures <= 5) {
      std::string got;
      for (auto l : levels) got += std::to_string(l) + " ";
      ADD_FAILURE() << line << "\n got " << got;
    }
  }
  EXPECT_GT(cases, 50'000U);
  EXPECT_EQ(failures, 0U) << "of " << cases;
}

}  // namespace
}  // namespace quarvelin::fonts

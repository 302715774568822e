/*
 * Keeps a shape's text as a list of paragraphs and changes it request by request, so that a test
 * can read the final text, styles and bullets. Positions are UTF-16 units over the whole text,
 * with one position for the line feed between two paragraphs; the line feeds themselves are not
 * stored. Requests have to be played in the order they were compiled, because an insert expects an
 * emptied shape and creating bullets shifts later positions. A request that breaks these rules is
 * reported as a GoogleTest failure.
 */
#pragma once
// Plays the text requests of one shape on plain text, as Google applies them: deleteText and
// insertText, text and paragraph style ranges, and bullets created (leading tabs become the
// level and are removed) or deleted. Tests compare the outcome with what the compiler put into
// the deck model, and check that every range lands on the characters it was meant for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace pelnor::google::deck::compile_test {

// units and unit_styles run in parallel, one style object per unit, so whatever removes units has
// to remove the same entries from both.
struct PlayedParagraph {
  std::vector<std::u32string::value_type> units;  // UTF-16 units, widened
  std::vector<base::json::Json> unit_styles;      // the text style fields of each unit
  base::json::Json style = base::json::Json::object();
  bool bullet = false;
  std::size_t level = 0;

  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      // Joins a surrogate pair into one code point. D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200, which is 0x1F600. The increment inside the expression skips the second half.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      // A vertical tab is a line break inside the paragraph, which the deck model writes as a line
      // feed.
      base::append_utf8(out, c == U'\v' ? U'\n' : c);
    }
    return out;
  }
};

class TextRequestPlayer {
 public:
  explicit TextRequestPlayer(const std::vector<std::string>& paragraphs) {
    for (const auto& text : paragraphs) paragraphs_.push_back(from_text(text));
    // At least one paragraph has to exist, otherwise size() would subtract one from zero and wrap
    // around.
    if (paragraphs_.empty()) paragraphs_.emplace_back();
  }

  const std::vector<PlayedParagraph>& paragraphs() const { return paragraphs_; }

  // Plays every request for `object_id`; others are skipped.
  void play(const std::vector<base::json::Json>& requests, const std::string& object_id) {
    // A failed ASSERT directly in this loop ends the whole replay, but one inside each_paragraph
    // only leaves that helper, and the next request is still played.
    for (const auto& request : requests) {
      for (const auto& [kind, body] : request.items()) {
        if (body.value("objectId", "") != object_id) continue;
        if (kind == "deleteText") {
          // Drops the whole content whatever range is given, along with its styles and bullets.
          paragraphs_.assign(1, PlayedParagraph{});
        } else if (kind == "insertText") {
          ASSERT_EQ(body["insertionIndex"], 0);
          ASSERT_EQ(size(), 0u) << "text is inserted into an emptied shape";
          paragraphs_.clear();
          std::string chunk;
          for (char c : body["text"].get<std::string>()) {
            if (c == '\n') {
              paragraphs_.push_back(from_text(chunk));
              chunk.clear();
            } else {
              chunk += c;
            }
          }
          // The rest behind the last line feed is a paragraph too, even when empty: "a\n" gives
          // two paragraphs.
          paragraphs_.push_back(from_text(chunk));
        } else if (kind == "updateTextStyle") {
          const auto [start, end] = range(body["textRange"]);
          ASSERT_LT(start, end);
          ASSERT_LE(end, size());
          each_unit(start, end, [&](PlayedParagraph& p, std::size_t i) {
            // Fields are merged by key, so a later request overrides only what it names.
            for (const auto& [key, value] : body["style"].items()) p.unit_styles[i][key] = value;
          });
        } else if (kind == "updateParagraphStyle") {
          each_paragraph(body["textRange"], [&](PlayedParagraph& p) {
            for (const auto& [key, value] : body["style"].items()) p.style[key] = value;
          });
        } else if (kind == "createParagraphBullets") {
          each_paragraph(body["textRange"], [&](PlayedParagraph& p) {
            std::size_t tabs = 0;
            while (tabs < p.units.size() && p.units[tabs] == U'\t') ++tabs;
            // Removing tabs moves everything behind them to lower positions, so later requests
            // must allow for the shorter text.
            p.units.erase(p.units.begin(), p.units.begin() + static_cast<std::ptrdiff_t>(tabs));
            p.unit_styles.erase(p.unit_styles.begin(), p.unit_styles.begin() + static_cast<std::ptrdiff_t>(tabs));
            p.bullet = true;
            p.level = tabs;
          });
        } else if (kind == "deleteParagraphBullets") {
          each_paragraph(body["textRange"], [&](PlayedParagraph& p) {
            p.bullet = false;
            p.level = 0;
          });
        }
      }
    }
  }

  // The styles of the units of paragraph `p` whose text is `chunk` (the first occurrence).
  std::vector<base::json::Json> styles_of(std::size_t p, const std::string& chunk) const {
    const PlayedParagraph& paragraph = paragraphs_.at(p);
    const std::u32string wanted = widen(chunk);
    // Adding to i, and not subtracting from the paragraph's size, avoids an unsigned wrap-around
    // when the chunk is longer than the paragraph.
    for (std::size_t i = 0; i + wanted.size() <= paragraph.units.size(); ++i) {
      if (std::equal(wanted.begin(), wanted.end(), paragraph.units.begin() + static_cast<std::ptrdiff_t>(i))) {
        return {paragraph.unit_styles.begin() + static_cast<std::ptrdiff_t>(i),
                paragraph.unit_styles.begin() + static_cast<std::ptrdiff_t>(i + wanted.size())};
      }
    }
    // Callers loop over the result, and a loop over an empty list would pass unnoticed, so the
    // miss is recorded as a failure here.
    ADD_FAILURE() << "no \"" << chunk << "\" in paragraph " << p;
    return {};
  }

 private:
  static std::u32string widen(const std::string& text) {
    std::u32string units;
    base::for_each_scalar(text, [&](char32_t c) {
      if (c >= 0x10000) {
        units.push_back(0xD800 + ((c - 0x10000) >> 10));
        units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        units.push_back(c);
      }
    });
    return units;
  }

  static PlayedParagraph from_text(const std::string& text) {
    PlayedParagraph p;
    const std::u32string units = widen(text);
    p.units.assign(units.begin(), units.end());
    p.unit_styles.assign(p.units.size(), base::json::Json::object());
    return p;
  }

  std::size_t size() const {
    std::size_t total = 0;
    // Every paragraph is counted with a line feed, and the last one is taken off again: "a" and
    // "b" give 2 + 2 - 1 = 3.
    for (const auto& p : paragraphs_) total += p.units.size() + 1;
    return total - 1;
  }

  static std::pair<std::size_t, std::size_t> range(const base::json::Json& text_range) {
    EXPECT_EQ(text_range["type"], "FIXED_RANGE");
    return {text_range["startIndex"].get<std::size_t>(), text_range["endIndex"].get<std::size_t>()};
  }

  template <class F>
  void each_unit(std::size_t start, std::size_t end, F&& f) {
    std::size_t position = 0;
    for (auto& p : paragraphs_) {
      for (std::size_t i = 0; i < p.units.size(); ++i, ++position) {
        if (position >= start && position < end) f(p, i);
      }
      // Line feeds use up a position but carry no style of their own.
      ++position;  // the line feed
    }
  }

  // Google styles every paragraph that the range touches, its line feed included.
  template <class F>
  void each_paragraph(const base::json::Json& text_range, F&& f) {
    const auto [start, end] = range(text_range);
    ASSERT_LT(start, end);
    ASSERT_LE(end, size());
    std::size_t position = 0;
    for (auto& p : paragraphs_) {
      // Taken before the callback runs, since that may erase tabs. Positions of the following
      // paragraphs thus still refer to the text as it was when the request began.
      const std::size_t line_feed = position + p.units.size();
      // With "one", "two" and "three", range 0-7 touches the first two; the third starts at 8 and
      // is left alone.
      if (start <= line_feed && end > position) f(p);
      position = line_feed + 1;
    }
  }

  std::vector<PlayedParagraph> paragraphs_;
};

}  // namespace pelnor::google::deck::compile_test

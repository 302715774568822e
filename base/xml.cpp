/*
 * Reads XML as a stream of tokens and offers helpers to decode input and escape output. Each call
 * to next() returns one token, choosing the reader by the character at pos_. open_ holds the names
 * of elements awaiting an end tag, pending_end_ the second half of an expanded empty tag, and
 * error_ the first failure, which ends the stream. Text and attribute values come out raw, and
 * resolve_reference and normalize_attribute_value turn references into characters. decode_document
 * gives UTF-16 input the UTF-8 form the tokenizer reads.
 */
#include "base/xml.h"

#include "base/text.h"

#include <algorithm>
#include <charconv>

namespace base::xml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a tag, attribute or reference name.
bool ends_name(char c) {
  return is_space(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'';
}

// A 64-bit offset has at most 20 digits, so the 24-byte buffer is always long enough and ec needs
// no check.
std::string at_byte(std::string what, size_t offset) {
  what += " at byte ";
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, offset);
  what.append(buf, end);
  return what;
}

}  // namespace

// With end tags unchecked and stray ones allowed, read_tag records nothing in open_, so nesting is
// not tracked at all and the input may end with elements still open.
TokenizerOptions TokenizerOptions::lenient() {
  TokenizerOptions o;
  o.check_end_tags = false;
  o.allow_stray_end_tags = true;
  o.expand_empty_tags = false;
  o.trim_text = false;
  o.check_comments = false;
  o.check_duplicate_attributes = false;
  o.check_attributes = false;
  o.references_as_events = true;
  return o;
}

Tokenizer::Tokenizer(std::string_view input, TokenizerOptions options)
    : input_(input), options_(options) {}

// Keeps the message in error_, so that next() repeats the same failure on every later call instead
// of reading on from the middle of broken markup.
Result<Token> Tokenizer::fail(std::string what, size_t offset) {
  error_ = at_byte(std::move(what), offset);
  return base::fail(*error_);
}

Result<Token> Tokenizer::next() {
  if (error_) return base::fail(*error_);
  // The second half of an expanded empty tag goes out before any more input is read. It carries
  // the offset of the tag it came from and leaves open_ alone, since read_tag did not push the
  // name.
  if (pending_end_) {
    pending_end_ = false;
    Token t;
    t.kind = TokenKind::EndTag;
    t.offset = pending_offset_;
    t.name = pending_name_;
    return t;
  }
  for (;;) {
    // pos_ does not move here, so further calls at the end of the input give End again.
    if (pos_ >= input_.size()) {
      if (options_.check_end_tags && !open_.empty()) {
        return fail("element <" + std::string(open_.back()) + "> not closed", input_.size());
      }
      Token t;
      t.kind = TokenKind::End;
      t.offset = input_.size();
      return t;
    }
    if (input_[pos_] == '<') return read_markup();
    if (input_[pos_] == '&' && options_.references_as_events) return read_reference(pos_);
    auto text = read_text();
    // read_text uses the kind End to say that it found only white space; failures and real text
    // are passed on.
    if (!text || text->kind != TokenKind::End) return text;
    // A run of white space that trimming removed: go on with the next token.
  }
}

// Returns the name between '&' and ';' without resolving it: "&lt;" gives "lt". Another '&' or a
// '<' before the semicolon means the reference was never closed.
Result<Token> Tokenizer::read_reference(size_t start) {
  size_t p = start + 1;
  while (p < input_.size() && input_[p] != ';' && input_[p] != '&' && input_[p] != '<') ++p;
  if (p >= input_.size() || input_[p] != ';') return fail("'&' without a closing ';'", start);
  Token t;
  t.kind = TokenKind::Reference;
  t.offset = start;
  t.name = input_.substr(start + 1, p - start - 1);
  pos_ = p + 1;
  return t;
}

Result<Token> Tokenizer::read_text() {
  const size_t start = pos_;
  size_t p = start;
  while (p < input_.size() && input_[p] != '<') {
    if (input_[p] == '&') {
      // Stop in front of the '&' so that the next call returns it as its own token: "a&lt;b"
      // becomes the text "a", the reference "lt" and the text "b". next() tests for '&' first, so
      // text is never empty here.
      if (options_.references_as_events) break;
      size_t q = p + 1;
      while (q < input_.size() && input_[q] != ';' && input_[q] != '&' && input_[q] != '<') ++q;
      if (q >= input_.size() || input_[q] != ';') return fail("'&' without a closing ';'", p);
      // In this mode only the closing semicolon is checked, and the reference stays in the text as
      // written.
      p = q + 1;
      continue;
    }
    ++p;
  }
  // Set before trimming, so that a run of white space is consumed even when nothing is reported;
  // otherwise next() would loop on it forever.
  pos_ = p;
  std::string_view text = input_.substr(start, p - start);
  size_t offset = start;
  if (options_.trim_text) {
    while (!text.empty() && is_space(text.front())) {
      text.remove_prefix(1);
      // The offset follows the first byte kept: two spaces at byte 10 and then "hi" give 12.
      ++offset;
    }
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    if (text.empty()) return Token{};  // kind End: nothing to report
  }
  Token t;
  t.kind = TokenKind::Text;
  t.offset = offset;
  t.text = text;
  return t;
}

// Tries the longer openings first. The general test for "<!" has to come after comment, CDATA and
// DOCTYPE, or it would reject all three.
Result<Token> Tokenizer::read_markup() {
  const size_t start = pos_;
  const std::string_view rest = input_.substr(start);
  Token t;
  t.offset = start;
  if (rest.starts_with("<!--")) {
    // Searching starts after the opening four bytes, so the dashes of "<!-->" cannot serve as the
    // closing ones too.
    const size_t end = input_.find("-->", start + 4);
    if (end == std::string_view::npos) return fail("comment not closed", start);
    t.kind = TokenKind::Comment;
    t.text = input_.substr(start + 4, end - start - 4);
    if (options_.check_comments) {
      const size_t dd = t.text.find("--");
      if (dd != std::string_view::npos) return fail("'--' inside a comment", start + 4 + dd);
    }
    pos_ = end + 3;
    return t;
  }
  if (rest.starts_with("<![CDATA[")) {
    const size_t end = input_.find("]]>", start + 9);
    if (end == std::string_view::npos) return fail("CDATA section not closed", start);
    t.kind = TokenKind::CData;
    // Everything up to the first "]]>" is taken literally, with no check of '&' or '<'.
    t.text = input_.substr(start + 9, end - start - 9);
    pos_ = end + 3;
    return t;
  }
  if (rest.starts_with("<!DOCTYPE")) return read_doctype(start);
  if (rest.starts_with("<!")) return fail("malformed markup declaration", start);
  if (rest.starts_with("<?")) {
    const size_t end = input_.find("?>", start + 2);
    if (end == std::string_view::npos) return fail("processing instruction not closed", start);
    size_t p = start + 2;
    while (p < end && !ends_name(input_[p]) && input_[p] != '?') ++p;
    t.name = input_.substr(start + 2, p - start - 2);
    if (t.name.empty()) return fail("processing instruction without a target", start);
    // Only the exact target "xml" is the declaration; "xml-stylesheet" is an ordinary instruction.
    t.kind = t.name == "xml" ? TokenKind::Declaration : TokenKind::ProcessingInstruction;
    // Starts right after the target, so the white space in front of the first pseudo-attribute is
    // kept.
    t.text = input_.substr(p, end - p);
    pos_ = end + 2;
    return t;
  }
  if (rest.starts_with("</")) return read_end_tag(start);
  return read_tag(start);
}

// Finds the '>' that ends the DOCTYPE, passing over those of an internal subset. In "<!DOCTYPE a
// [<!ENTITY b "x>y">]>" the bracket raises the depth to 1, the quoted string is skipped whole, the
// next '>' is ignored, and the last one counts because ']' brought the depth back to 0.
Result<Token> Tokenizer::read_doctype(size_t start) {
  size_t p = start + 9;
  int brackets = 0;
  while (p < input_.size()) {
    const char c = input_[p];
    if (c == '"' || c == '\'') {
      const size_t close = input_.find(c, p + 1);
      // Leaving the loop without a closing quote or comment end leads to the failure at the
      // bottom.
      if (close == std::string_view::npos) break;
      p = close + 1;
      continue;
    }
    // Comments are skipped whole, so that an apostrophe or bracket in one does not upset the scan.
    if (input_.substr(p).starts_with("<!--")) {
      const size_t close = input_.find("-->", p + 4);
      if (close == std::string_view::npos) break;
      p = close + 3;
      continue;
    }
    if (c == '[') ++brackets;
    if (c == ']' && brackets > 0) --brackets;
    if (c == '>' && brackets == 0) {
      Token t;
      t.kind = TokenKind::Doctype;
      t.offset = start;
      t.text = input_.substr(start + 9, p - start - 9);
      pos_ = p + 1;
      return t;
    }
    ++p;
  }
  return fail("DOCTYPE not closed", start);
}

Result<Token> Tokenizer::read_end_tag(size_t start) {
  size_t p = start + 2;
  while (p < input_.size() && !ends_name(input_[p])) ++p;
  const std::string_view name = input_.substr(start + 2, p - start - 2);
  // White space is allowed after the name but not before it: "</a >" is read, "</ a>" fails here.
  if (name.empty()) return fail("malformed end tag", start);
  while (p < input_.size() && is_space(input_[p])) ++p;
  if (p >= input_.size()) return fail("end tag not closed", start);
  if (input_[p] != '>') return fail("malformed end tag", start);
  pos_ = p + 1;
  // Three modes. With checking on, the name must match the innermost open element. With checking
  // off and stray tags refused, only the number of open elements matters, so "<a></b>" passes but
  // one more end tag fails. With both relaxed, open_ is not used.
  if (options_.check_end_tags) {
    if (open_.empty()) {
      if (!options_.allow_stray_end_tags) {
        return fail("end tag </" + std::string(name) + "> without an open element", start);
      }
    } else {
      if (open_.back() != name) {
        return fail("end tag </" + std::string(name) + "> does not close <" +
                        std::string(open_.back()) + ">",
                    start);
      }
      open_.pop_back();
    }
  } else if (!options_.allow_stray_end_tags) {
    if (open_.empty()) return fail("end tag </" + std::string(name) + "> without an open element", start);
    open_.pop_back();
  }
  Token t;
  t.kind = TokenKind::EndTag;
  t.offset = start;
  t.name = name;
  return t;
}

// Reads a start or empty tag with its attributes. With check_attributes set, the first malformed
// attribute fails the tag; without it, the malformed one is left out and reading goes on, so each
// such branch must either move p forward or leave it where the loop can.
Result<Token> Tokenizer::read_tag(size_t start) {
  const size_t n = input_.size();
  size_t p = start + 1;
  while (p < n && !ends_name(input_[p])) ++p;
  const std::string_view name = input_.substr(start + 1, p - start - 1);
  if (name.empty()) return fail("malformed tag", start);
  attributes_.clear();
  bool empty = false;
  for (;;) {
    while (p < n && is_space(input_[p])) ++p;
    if (p >= n) return fail("tag <" + std::string(name) + "> not closed", start);
    const char c = input_[p];
    if (c == '>') {
      ++p;
      break;
    }
    if (c == '/') {
      // Only "/>" together ends the tag; a lone '/' is an error or is skipped.
      if (p + 1 < n && input_[p + 1] == '>') {
        p += 2;
        empty = true;
        break;
      }
      if (options_.check_attributes) return fail("malformed tag", p);
      ++p;
      continue;
    }
    if (c == '<') return fail("'<' inside a tag", p);
    const size_t attr_start = p;
    while (p < n && !ends_name(input_[p])) ++p;
    const std::string_view attr_name = input_.substr(attr_start, p - attr_start);
    // White space, '/', '>' and '<' were dealt with above, so p has to step over the character
    // itself or the loop would not end.
    if (attr_name.empty()) {  // a stray '=' or quote
      if (options_.check_attributes) return fail("malformed attribute", p);
      ++p;
      continue;
    }
    while (p < n && is_space(input_[p])) ++p;
    if (p >= n || input_[p] != '=') {
      if (options_.check_attributes) return fail("attribute without a value", attr_start);
      // p already stands at the next item, so in "<a b c='1'>" b is dropped and c is still read.
      continue;
    }
    ++p;
    while (p < n && is_space(input_[p])) ++p;
    if (p >= n) continue;  // reported as an unclosed tag above
    const char quote = input_[p];
    if (quote != '"' && quote != '\'') {
      if (options_.check_attributes) return fail("attribute value without quotes", p);
      // Skip the unquoted value without recording the attribute. A slash inside it is passed over,
      // but "/>" stops the skip, so "<a b=c/>" remains an empty tag.
      while (p < n && !is_space(input_[p]) && input_[p] != '>' && input_[p] != '<' &&
             !(input_[p] == '/' && p + 1 < n && input_[p + 1] == '>')) {
        ++p;
      }
      continue;
    }
    // A '<' ends the search as well, so a forgotten quote cannot swallow the elements that follow.
    size_t close = p + 1;
    while (close < n && input_[close] != quote && input_[close] != '<') ++close;
    if (close >= n || input_[close] != quote) {
      if (options_.check_attributes) return fail("attribute value without a closing quote", p);
      ++p;  // skip the attribute and read on after its opening quote
      continue;
    }
    // The value stays raw, with its references and line ends; normalize_attribute_value gives the
    // final text.
    attributes_.push_back({attr_name, input_.substr(p + 1, close - p - 1)});
    p = close + 1;
  }
  if (options_.check_duplicate_attributes && attributes_.size() > 1) {
    // Sorting a separate list of names brings equal ones together for adjacent_find and leaves
    // attributes_ in document order.
    std::vector<std::string_view> names;
    names.reserve(attributes_.size());
    for (const auto& a : attributes_) names.push_back(a.name);
    std::sort(names.begin(), names.end());
    const auto dup = std::adjacent_find(names.begin(), names.end());
    if (dup != names.end()) return fail("duplicate attribute " + std::string(*dup), start);
  }
  pos_ = p;
  Token t;
  t.offset = start;
  t.name = name;
  t.attributes = attributes_;
  if (!empty) {
    t.kind = TokenKind::StartTag;
    // Push only in the modes in which read_end_tag pops; otherwise open_ would grow with every
    // element and never shrink.
    if (options_.check_end_tags || !options_.allow_stray_end_tags) open_.push_back(name);
  } else if (options_.expand_empty_tags) {
    // "<a/>" is reported as a start tag now and an end tag on the next call. The name is not
    // pushed, because that end tag does not pass through read_end_tag.
    t.kind = TokenKind::StartTag;
    pending_end_ = true;
    pending_name_ = name;
    pending_offset_ = start;
  } else {
    t.kind = TokenKind::EmptyTag;
  }
  return t;
}

// ---- decoding ----

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}  // namespace

// Valid input is appended directly; only invalid input goes through the repaired string that
// utf8_lossy returns.
void append_utf8_lossy(std::string& out, std::string_view bytes) {
  if (base::is_valid_utf8(bytes)) {
    out.append(bytes);
  } else {
    out += base::utf8_lossy(bytes);
  }
}

// A pair "\r\n" and a lone '\r' each become one '\n', so "a\r\nb\rc" gives "a\nb\nc". The
// stretches between are copied whole.
void append_normalized_line_ends(std::string& out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t cr = text.find('\r', i);
    if (cr == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, cr - i));
    out += '\n';
    i = cr + 1;
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

// Takes the name without '&' and ';'. "#65" and "#x41" both give 'A', while a capital "#X41" is
// refused. Of the named entities only the five predefined ones are known, so one declared in a
// DOCTYPE gives nothing.
std::optional<char32_t> resolve_reference(std::string_view name) {
  if (name.starts_with('#')) {
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits.starts_with('x')) {
      digits.remove_prefix(1);
      base = 16;
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
      const bool ok = base == 10 ? (c >= '0' && c <= '9')
                                 : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                    (c >= 'A' && c <= 'F'));
      if (!ok) return std::nullopt;
    }
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // A number too large for 32 bits is reported by from_chars and refused here.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    // Zero, surrogates and values above 0x10FFFF are not characters that XML text can hold.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(value);
  }
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  return std::nullopt;
}

// Literal tabs and line ends become spaces, but characters that come from references are appended
// untouched, so "&#10;" still yields a line feed. Invalid UTF-8, an unclosed reference or an
// unknown one makes the whole value fail.
std::optional<std::string> normalize_attribute_value(std::string_view raw) {
  if (!base::is_valid_utf8(raw)) return std::nullopt;
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      out += ' ';
      // The pair "\r\n" counts as one line end and gives one space.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '\t' || c == '\n') {
      out += ' ';
    } else if (c == '&') {
      const size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos) return std::nullopt;
      const auto ch = resolve_reference(raw.substr(i + 1, semi - i - 1));
      if (!ch) return std::nullopt;
      base::append_utf8(out, *ch);
      // The loop's own ++i then steps past the semicolon.
      i = semi;
    } else {
      out += c;
    }
  }
  return out;
}

// Returns a view into storage for UTF-16 input and into bytes for anything else, so the caller
// must keep both alive and unchanged while using the result. The encoding is told from the byte
// order mark alone; without one the bytes are returned as they are.
std::string_view decode_document(std::string_view bytes, std::string& storage) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const bool le = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  const bool be = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
  if (le || be) {
    storage.clear();
    // The two bytes of the mark are left out, and an odd byte at the end is dropped by the
    // division.
    const size_t units = (bytes.size() - 2) / 2;
    storage.reserve(units * 3 / 2);
    auto unit = [&](size_t k) -> char16_t {
      const size_t at = 2 + 2 * k;
      return le ? static_cast<char16_t>(byte(at) | (byte(at + 1) << 8))
                : static_cast<char16_t>((byte(at) << 8) | byte(at + 1));
    };
    for (size_t k = 0; k < units; ++k) {
      const char16_t u = unit(k);
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
        const char16_t v = unit(k + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          // The extra ++k then skips the second half.
          base::append_utf8(storage, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (v - 0xDC00));
          ++k;
          continue;
        }
      }
      // A surrogate without its partner has no UTF-8 form, so the replacement character stands in
      // for it.
      if (u >= 0xD800 && u <= 0xDFFF) {
        storage += kReplacement;
      } else {
        base::append_utf8(storage, u);
      }
    }
    std::string_view text = storage;
    // The declaration is removed because the encoding it names no longer fits the converted text.
    // Offsets reported by a tokenizer on this view therefore count from after the declaration.
    if (text.size() >= 5 && text.starts_with("<?xml")) {
      const size_t end = text.find("?>", 5);
      if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return text;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return bytes.substr(3);
  return bytes;
}

// ---- writing ----

namespace {

// Appends `s` with ASCII bytes mapped by `ascii` (which returns the text to write,
// nullptr to copy the byte, or "" to drop it) and U+FFFE, U+FFFF dropped.
template <class Map>
void append_escaped(std::string& out, std::string_view s, Map ascii) {
  size_t i = 0;
  // Start of the stretch not yet written. Each replacement first writes the stretch before it: for
  // "a<b" that is "a", then "&lt;", and the last append adds "b".
  size_t copied = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
      out.append(s.substr(copied, i - copied));
      i += 3;
      copied = i;
      continue;
    }
    // Bytes of multi-byte characters never reach the map and are copied unchanged.
    if (b < 0x80) {
      if (const char* rep = ascii(static_cast<char>(b))) {
        out.append(s.substr(copied, i - copied));
        out += rep;
        copied = i + 1;
      }
    }
    ++i;
  }
  out.append(s.substr(copied));
}

}  // namespace

// Tab and line ends are written as references because normalize_attribute_value turns literal ones
// into spaces; as "&#10;" a line feed comes back as a line feed.
void append_escaped_attribute(std::string& out, std::string_view value) {
  append_escaped(out, value, [](char c) -> const char* {
    switch (c) {
      case '\t': return "&#9;";
      case '\n': return "&#10;";
      case '\r': return "&#13;";
      case '"': return "&quot;";
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      // Other control characters are dropped, since XML 1.0 cannot carry them even as references.
      default: return static_cast<unsigned char>(c) < 0x20 ? "" : nullptr;
    }
  });
}

// Quotes need no escape outside an attribute. Escaping '>' keeps the sequence "]]>", which XML
// forbids in text, from appearing.
void append_escaped_text(std::string& out, std::string_view text) {
  append_escaped(out, text, [](char c) -> const char* {
    switch (c) {
      case '\t':
      case '\n':
      case '\r': return nullptr;
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      default: return static_cast<unsigned char>(c) < 0x20 ? "" : nullptr;
    }
  });
}

}  // namespace base::xml

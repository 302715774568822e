#pragma once
// A pull tokenizer for XML text with byte offsets, and the small decoding and
// escaping helpers that trees built on it share.
//
// The tokenizer is strict by default. Readers of outside documents that must
// tolerate sloppy markup switch the checks off one by one (see
// TokenizerOptions::lenient()). It never expands entities from a DOCTYPE and
// never opens anything: references are either left in the text or handed out
// as their own events.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace base::xml {

enum class TokenKind : uint8_t {
  StartTag,               // <a ...>
  EndTag,                 // </a>
  EmptyTag,               // <a .../> (only when empty tags are not expanded)
  Text,                   // character data, raw (line ends and references untouched)
  CData,                  // <![CDATA[...]]>, content raw
  Comment,                // <!--...-->, content
  Declaration,            // <?xml ...?>
  ProcessingInstruction,  // <?target ...?>
  Doctype,                // <!DOCTYPE ...>, internal subset included, never interpreted
  Reference,              // &name; (only with references_as_events); name without & and ;
  End,                    // end of input
};

// One attribute of a tag as written: the value is the raw text between the quotes.
struct RawAttribute {
  std::string_view name;
  std::string_view raw_value;
};

struct Token {
  TokenKind kind = TokenKind::End;
  size_t offset = 0;       // byte offset of the token's first byte in the input
  std::string_view name;   // tag name, reference name, PI target
  std::string_view text;   // character data, CDATA/comment content, PI/declaration/DOCTYPE body
  std::span<const RawAttribute> attributes;  // start and empty tags; valid until the next call
};

struct TokenizerOptions {
  // An end tag must name the innermost open element.
  bool check_end_tags = true;
  // An end tag while no element is open is accepted (and still reported).
  bool allow_stray_end_tags = false;
  // <a/> is reported as StartTag followed by EndTag; otherwise as one EmptyTag.
  bool expand_empty_tags = true;
  // Character data is trimmed of XML white space; runs of only white space are not reported.
  bool trim_text = true;
  // "--" inside a comment is an error.
  bool check_comments = true;
  // Two attributes of one tag with the same name are an error.
  bool check_duplicate_attributes = true;
  // An attribute without "=", without quotes or without its closing quote is an
  // error; when false it is skipped and the rest of the tag is read.
  bool check_attributes = true;
  // References in character data end the text run and come as Reference tokens.
  // Either way an "&" in character data must be closed by ";" before the next
  // "&", the next "<" and the end of the input.
  bool references_as_events = false;

  // The settings of lenient document readers: end tags unchecked, stray ones
  // allowed, <a/> one event, text untrimmed, comments unvalidated, duplicate and
  // malformed attributes kept or skipped, references as their own events.
  static TokenizerOptions lenient();
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view input, TokenizerOptions options = {});

  // The next token; after an error every further call gives the same error.
  // Error texts say what went wrong and end with " at byte N".
  Result<Token> next();

  std::string_view input() const { return input_; }

 private:
  Result<Token> fail(std::string what, size_t offset);
  Result<Token> read_markup();
  Result<Token> read_tag(size_t start);
  Result<Token> read_end_tag(size_t start);
  Result<Token> read_text();
  Result<Token> read_reference(size_t start);
  Result<Token> read_doctype(size_t start);

  std::string_view input_;
  TokenizerOptions options_;
  size_t pos_ = 0;
  std::vector<std::string_view> open_;  // only kept when end tags are checked
  std::vector<RawAttribute> attributes_;
  bool pending_end_ = false;  // the EndTag half of an expanded <a/>
  std::string_view pending_name_;
  size_t pending_offset_ = 0;
  std::optional<std::string> error_;
};

// ---- decoding helpers shared by trees built on the tokenizer ----

// Appends the bytes as UTF-8, each maximal invalid subpart replaced by U+FFFD
// (base/text's lossy rule, without a copy when they are valid).
void append_utf8_lossy(std::string& out, std::string_view bytes);
// Appends text with every CR LF pair and every lone CR turned into LF.
void append_normalized_line_ends(std::string& out, std::string_view text);

// The character a reference name stands for ("lt", "#38", "#x26" ...): the five
// predefined entities and decimal (#123) or hexadecimal (#x7B, lower-case x)
// character references; nothing for 0, surrogates, values above U+10FFFF, any
// other name and anything that is not a number.
std::optional<char32_t> resolve_reference(std::string_view name);

// The XML 1.0 normalisation of a raw attribute value: TAB, LF, CR (and CR LF as
// one) become a space, references resolve. Nothing when the raw value is not
// valid UTF-8, holds another entity, a bad character reference or an "&"
// without ";".
std::optional<std::string> normalize_attribute_value(std::string_view raw);

// Input decoding of an XML document: a UTF-16 mark (FF FE or FE FF) turns the
// code units after it into UTF-8 (unpaired surrogates become U+FFFD, a trailing
// odd byte is dropped) and removes a leading "<?xml ... ?>"; a UTF-8 mark is
// skipped. Returns the text to tokenize: a view of `bytes` for UTF-8 input, or
// of `storage` when it had to be converted.
std::string_view decode_document(std::string_view bytes, std::string& storage);

// ---- writing ----

// Appends an attribute value for a double-quoted attribute: TAB, LF, CR as
// "&#9;", "&#10;", "&#13;"; other controls below U+0020 and U+FFFE, U+FFFF
// dropped; '"' '&' '<' '>' as entities.
void append_escaped_attribute(std::string& out, std::string_view value);
// Appends character data: '&' '<' '>' as entities; TAB, LF, CR kept; other
// controls below U+0020 and U+FFFE, U+FFFF dropped.
void append_escaped_text(std::string& out, std::string_view text);

}  // namespace base::xml

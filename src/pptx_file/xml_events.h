#pragma once
// The pull reader the package code uses: tokens of base/xml with the byte offsets before and
// after each one, so edits can be made at exact places of the text as stored.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/xml.h"

namespace pelnor::pptx_file {

struct XmlEvent {
  base::xml::TokenKind kind = base::xml::TokenKind::End;
  std::size_t start = 0;  // offset of the event's first byte
  std::size_t end = 0;    // offset just after it
  std::string_view name;
  std::string_view text;
  std::vector<base::xml::RawAttribute> attributes;
  // The token form the attribute helpers read.
  base::xml::Token token() const;
};

class XmlEventReader {
 public:
  XmlEventReader(std::string_view text, base::xml::TokenizerOptions options);
  // The next event (kind End at the end), or the parser's description of the fault.
  base::Result<const XmlEvent*> next();

 private:
  base::Status fetch();
  base::xml::Tokenizer tokenizer_;
  std::string_view text_;
  bool have_ahead_ = false;
  XmlEvent ahead_;
  XmlEvent current_;
  std::optional<std::string> error_;
  bool done_ = false;
};

}  // namespace pelnor::pptx_file

#include "pptx_file/xml_events.h"

namespace pelnor::pptx_file {

using base::xml::TokenKind;

base::xml::Token XmlEvent::token() const {
  base::xml::Token t;
  t.kind = kind;
  t.offset = start;
  t.name = name;
  t.text = text;
  t.attributes = attributes;
  return t;
}

XmlEventReader::XmlEventReader(std::string_view text, base::xml::TokenizerOptions options)
    : tokenizer_(text, options), text_(text) {}

base::Status XmlEventReader::fetch() {
  auto token = tokenizer_.next();
  if (!token) return std::unexpected(std::move(token.error()));
  ahead_.kind = token->kind;
  ahead_.start = token->offset;
  ahead_.end = token->offset;
  ahead_.name = token->name;
  ahead_.text = token->text;
  ahead_.attributes.assign(token->attributes.begin(), token->attributes.end());
  have_ahead_ = true;
  return {};
}

base::Result<const XmlEvent*> XmlEventReader::next() {
  if (error_) return std::unexpected(*error_);
  if (done_) return &current_;
  if (!have_ahead_) {
    if (auto got = fetch(); !got) {
      error_ = got.error();
      return std::unexpected(*error_);
    }
  }
  std::swap(current_, ahead_);
  have_ahead_ = false;
  if (current_.kind == TokenKind::End) {
    current_.start = current_.end = text_.size();
    done_ = true;
    return &current_;
  }
  // Every byte belongs to some token (text is untrimmed), so the next token starts where this
  // one ends.
  if (auto got = fetch(); got) {
    current_.end = ahead_.kind == TokenKind::End ? text_.size() : ahead_.start;
  } else {
    // The fault comes with the next call; this event's end is its closing ">" or the input's end.
    error_ = got.error();
    const auto close = text_.find('>', current_.start);
    current_.end = close == std::string_view::npos ? text_.size() : close + 1;
    XmlEvent* event = &current_;
    return event;
  }
  return &current_;
}

}  // namespace pelnor::pptx_file

#include "slide-editor/pptx/xml_tree.h"

#include <optional>

#include "base/text.h"
#include "base/xml.h"

namespace quarvelin::pptx {

namespace {

constexpr size_t kMaxElements = 4'000'000;
constexpr size_t kMaxOpen = 256;
constexpr unsigned kMaxWriteDepth = 256;

void put_varint(std::string& out, size_t v) {
  while (v >= 0x80) {
    out += static_cast<char>(0x80 | (v & 0x7F));
    v >>= 7;
  }
  out += static_cast<char>(v);
}

size_t get_varint(const char*& p) {
  size_t v = 0;
  int shift = 0;
  for (;;) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<size_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
    shift += 7;
  }
}

std::string_view get_text(const char*& p) {
  const size_t len = get_varint(p);
  std::string_view s(p, len);
  p += len;
  return s;
}

}  // namespace

// ---- element storage ----

PptxXmlElement::PptxXmlElement(std::string_view name) {
  packed_.reserve(name.size() + 2);
  put_varint(packed_, name.size());
  packed_.append(name);
  put_varint(packed_, 0);
}

PptxXmlElement::PptxXmlElement(const PptxXmlElement& other) : packed_(other.packed_) {
  // Copy level by level from a work list. Each child list is sized before it
  // is filled, so the pointers kept in the list stay valid.
  struct Job {
    const PptxXmlElement* from;
    PptxXmlElement* to;
  };
  std::vector<Job> jobs{{&other, this}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    job.to->children.reserve(job.from->children.size());
    for (const PptxXmlNode& n : job.from->children) {
      if (const std::string* t = n.text()) {
        job.to->children.emplace_back(*t);
        continue;
      }
      const PptxXmlElement* from = n.element();
      PptxXmlElement head;
      head.packed_ = from->packed_;
      job.to->children.emplace_back(std::move(head));
      if (!from->children.empty()) jobs.push_back({from, job.to->children.back().element()});
    }
  }
}

PptxXmlElement& PptxXmlElement::operator=(const PptxXmlElement& other) {
  if (this != &other) *this = PptxXmlElement(other);
  return *this;
}

PptxXmlElement::~PptxXmlElement() {
  if (children.empty()) return;
  // Move every descendant into a flat work list so that freeing a deep tree
  // never recurses: each element is destroyed only once it has no children.
  std::vector<PptxXmlNode> pending = std::move(children);
  while (!pending.empty()) {
    PptxXmlNode node = std::move(pending.back());
    pending.pop_back();
    if (PptxXmlElement* e = node.element(); e && !e->children.empty()) {
      for (auto& c : e->children) pending.push_back(std::move(c));
      e->children.clear();
    }
  }
}

std::string_view PptxXmlElement::name() const {
  const char* p = packed_.data();
  return get_text(p);
}

PptxXmlElement::AttrRange PptxXmlElement::attrs() const {
  const char* p = packed_.data();
  get_text(p);
  AttrRange r;
  r.size_ = get_varint(p);
  r.begin_.next_ = p;
  r.begin_.remaining_ = static_cast<uint32_t>(r.size_);
  if (r.size_ > 0) r.begin_.load();
  return r;
}

void PptxXmlElement::AttrIterator::load() {
  current_.name = get_text(next_);
  current_.value = get_text(next_);
}

PptxXmlElement::AttrIterator& PptxXmlElement::AttrIterator::operator++() {
  if (--remaining_ > 0) load();
  return *this;
}

void PptxXmlElement::add_attr(std::string_view name, std::string_view value) {
  const char* p = packed_.data();
  const std::string_view own_name = get_text(p);
  const size_t count = get_varint(p);
  const std::string_view rest(p, packed_.data() + packed_.size() - p);
  std::string packed;
  packed.reserve(packed_.size() + name.size() + value.size() + 8);
  put_varint(packed, own_name.size());
  packed.append(own_name);
  put_varint(packed, count + 1);
  packed.append(rest);
  put_varint(packed, name.size());
  packed.append(name);
  put_varint(packed, value.size());
  packed.append(value);
  packed_ = std::move(packed);
}

// Packs tokens into elements, reusing its buffers between tags.
class XmlTreeBuilder {
 public:
  PptxXmlElement build(const base::xml::Token& tag) {
    PptxXmlElement e;
    std::string& packed = e.packed_;
    packed.clear();
    put_text(packed, tag.name);
    put_varint(packed, tag.attributes.size());
    for (const auto& a : tag.attributes) {
      put_text(packed, a.name);
      if (plain_value(a.raw_value)) {
        put_varint(packed, a.raw_value.size());
        packed.append(a.raw_value);
      } else if (auto normalized = base::xml::normalize_attribute_value(a.raw_value)) {
        put_varint(packed, normalized->size());
        packed.append(*normalized);
      } else {
        put_text(packed, a.raw_value);
      }
    }
    return e;
  }

 private:
  // Valid UTF-8 without references or characters that normalisation changes.
  static bool plain_value(std::string_view raw) {
    for (char c : raw) {
      if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
    }
    return base::is_valid_utf8(raw);
  }

  // Length and bytes, repaired to UTF-8 when needed.
  void put_text(std::string& packed, std::string_view bytes) {
    if (base::is_valid_utf8(bytes)) {
      put_varint(packed, bytes.size());
      packed.append(bytes);
      return;
    }
    scratch_.clear();
    base::xml::append_utf8_lossy(scratch_, bytes);
    put_varint(packed, scratch_.size());
    packed.append(scratch_);
  }

  std::string scratch_;
};

// ---- parse ----

namespace {

PptxError malformed(std::string message) { return PptxError{PptxErrorKind::MalformedXml, std::move(message)}; }

// Text goes onto the element's last text node, or a new one; never empty.
std::string* text_target(PptxXmlElement& e) {
  if (!e.children.empty()) {
    if (std::string* last = e.children.back().text()) return last;
  }
  return nullptr;
}

template <class Append>
void append_text(PptxXmlElement& e, Append append) {
  if (std::string* last = text_target(e)) {
    append(*last);
    return;
  }
  std::string fresh;
  append(fresh);
  if (!fresh.empty()) e.children.emplace_back(std::move(fresh));
}

}  // namespace

std::expected<PptxXmlElement, PptxError> pptx_xml_parse(std::string_view bytes) {
  using base::xml::TokenKind;
  std::string storage;
  const std::string_view text = base::xml::decode_document(bytes, storage);
  base::xml::Tokenizer tokens(text, base::xml::TokenizerOptions::lenient());
  XmlTreeBuilder builder;
  std::vector<PptxXmlElement> open;
  open.reserve(kMaxOpen);
  std::optional<PptxXmlElement> root;
  size_t count = 0;

  auto attach = [&](PptxXmlElement e) {
    if (open.empty()) {
      root.emplace(std::move(e));
      return;
    }
    open.back().children.emplace_back(std::move(e));
  };

  for (;;) {
    auto token = tokens.next();
    if (!token) return std::unexpected(malformed(std::move(token).error()));
    const base::xml::Token& t = *token;
    switch (t.kind) {
      case TokenKind::StartTag:
        if (root) break;
        if (++count > kMaxElements || open.size() >= kMaxOpen) {
          return std::unexpected(malformed("document too large or too deeply nested"));
        }
        open.push_back(builder.build(t));
        break;
      case TokenKind::EmptyTag:
        if (root) break;
        if (++count > kMaxElements) return std::unexpected(malformed("document too large"));
        attach(builder.build(t));
        break;
      case TokenKind::EndTag:
        if (open.empty()) break;
        {
          PptxXmlElement e = std::move(open.back());
          open.pop_back();
          attach(std::move(e));
        }
        break;
      case TokenKind::Text:
        if (open.empty() || !base::is_valid_utf8(t.text)) break;
        append_text(open.back(), [&](std::string& s) { base::xml::append_normalized_line_ends(s, t.text); });
        break;
      case TokenKind::CData:
        if (open.empty() || t.text.empty()) break;
        append_text(open.back(), [&](std::string& s) {
          if (base::is_valid_utf8(t.text)) {
            base::xml::append_normalized_line_ends(s, t.text);
          } else {
            std::string decoded;
            base::xml::append_utf8_lossy(decoded, t.text);
            base::xml::append_normalized_line_ends(s, decoded);
          }
        });
        break;
      case TokenKind::Reference:
        if (open.empty()) break;
        if (const auto c = base::xml::resolve_reference(t.name)) {
          append_text(open.back(), [&](std::string& s) { base::append_utf8(s, *c); });
        }
        break;
      case TokenKind::Comment:
      case TokenKind::Declaration:
      case TokenKind::ProcessingInstruction:
      case TokenKind::Doctype:
        break;
      case TokenKind::End:
        while (!open.empty()) {
          PptxXmlElement e = std::move(open.back());
          open.pop_back();
          attach(std::move(e));
        }
        if (!root) return std::unexpected(malformed("no root element"));
        return std::move(*root);
    }
  }
}

// ---- writing ----

void xml_subtree_write(const PptxXmlElement& element, std::string& out, unsigned depth) {
  if (depth > kMaxWriteDepth) return;
  out += '<';
  out += element.name();
  for (const PptxXmlAttr a : element.attrs()) {
    out += ' ';
    out += a.name;
    out += "=\"";
    base::xml::append_escaped_attribute(out, a.value);
    out += '"';
  }
  if (element.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const PptxXmlNode& child : element.children) {
    if (const std::string* t = child.text()) {
      base::xml::append_escaped_text(out, *t);
    } else {
      xml_subtree_write(*child.element(), out, depth + 1);
    }
  }
  out += "</";
  out += element.name();
  out += '>';
}

std::string xml_escape_attr_value(std::string_view text) {
  std::string out;
  base::xml::append_escaped_attribute(out, text);
  return out;
}

std::string xml_escape_text(std::string_view text) {
  std::string out;
  base::xml::append_escaped_text(out, text);
  return out;
}

}  // namespace quarvelin::pptx

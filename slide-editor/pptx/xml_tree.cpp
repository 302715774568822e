#include "slide-editor/pptx/xml_tree.h"

#include <cstring>
#include <iterator>
#include <optional>

#include "base/text.h"
#include "base/xml.h"

namespace quarvelin::pptx {

namespace {

constexpr size_t kMaxElements = 4'000'000;
constexpr size_t kMaxOpen = 256;
constexpr unsigned kMaxWriteDepth = 256;

void put_varint(std::string& out, size_t v) {
  char buf[10];
  size_t n = 0;
  while (v >= 0x80) {
    buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    v >>= 7;
  }
  buf[n++] = static_cast<char>(v);
  out.append(buf, n);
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
  // Free child lists from a work list so that a deep tree never recurses: a list
  // is freed only once every element in it has handed its own children over.
  // Leaves and texts, most of any tree, are freed in place with their list.
  std::vector<std::vector<PptxXmlNode>> pending;
  pending.push_back(std::move(children));
  while (!pending.empty()) {
    std::vector<PptxXmlNode> list = std::move(pending.back());
    pending.pop_back();
    for (PptxXmlNode& n : list) {
      if (PptxXmlElement* e = n.element(); e && !e->children.empty()) pending.push_back(std::move(e->children));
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

// Packs tokens into elements, reusing its buffers between tags. When the whole
// document is known to be valid UTF-8 the per-piece checks are skipped.
class XmlTreeBuilder {
 public:
  explicit XmlTreeBuilder(bool document_utf8) : document_utf8_(document_utf8) {}

  PptxXmlElement build(const base::xml::Token& tag) {
    PptxXmlElement e;
    std::string& packed = e.packed_;
    packed.clear();
    // One allocation of the right size in the common case.
    size_t size = tag.name.size() + 2 * kVarintMax;
    for (const auto& a : tag.attributes) size += a.name.size() + a.raw_value.size() + 2 * kVarintMax;
    packed.reserve(size);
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

  bool valid(std::string_view bytes) const { return document_utf8_ || base::is_valid_utf8(bytes); }

 private:
  static constexpr size_t kVarintMax = 3;  // lengths below 2 MiB; longer ones just regrow

  // Valid UTF-8 without references or characters that normalisation changes.
  bool plain_value(std::string_view raw) const {
    for (char c : raw) {
      if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
    }
    return valid(raw);
  }

  // Length and bytes, repaired to UTF-8 when needed.
  void put_text(std::string& packed, std::string_view bytes) {
    if (valid(bytes)) {
      put_varint(packed, bytes.size());
      packed.append(bytes);
      return;
    }
    scratch_.clear();
    base::xml::append_utf8_lossy(scratch_, bytes);
    put_varint(packed, scratch_.size());
    packed.append(scratch_);
  }

  bool document_utf8_;
  std::string scratch_;
};

// ---- parse ----

namespace {

PptxError malformed(std::string message) { return PptxError{PptxErrorKind::MalformedXml, std::move(message)}; }

// Whether the whole text is UTF-8, eight ASCII bytes at a time where it can.
bool document_is_utf8(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) return base::is_valid_utf8(text.substr(i));
  }
  return base::is_valid_utf8(text.substr(i));
}

// The nodes of the elements still open, on one stack: each open element owns the
// stack's nodes from its mark on. Closing an element moves its children into a list
// of exactly their size, so no child list grows by copies.
class TreeStack {
 public:
  TreeStack() {
    nodes_.reserve(1024);
    open_.reserve(kMaxOpen);
  }

  size_t depth() const { return open_.size(); }
  bool empty() const { return open_.empty(); }

  void open(PptxXmlElement e) { open_.push_back({std::move(e), nodes_.size()}); }

  void add(PptxXmlElement e) {
    if (open_.empty()) {
      root_.emplace(std::move(e));
    } else {
      nodes_.emplace_back(std::move(e));
    }
  }

  // Appends text to the innermost element's last text node, or a new one; never empty.
  template <class Append>
  void add_text(Append append) {
    if (nodes_.size() > open_.back().mark) {
      if (std::string* last = nodes_.back().text()) {
        append(*last);
        return;
      }
    }
    std::string fresh;
    append(fresh);
    if (!fresh.empty()) nodes_.emplace_back(std::move(fresh));
  }

  void close() {
    Open top = std::move(open_.back());
    open_.pop_back();
    const auto first = nodes_.begin() + static_cast<std::ptrdiff_t>(top.mark);
    top.element.children.reserve(static_cast<size_t>(nodes_.end() - first));
    top.element.children.insert(top.element.children.end(), std::make_move_iterator(first),
                                std::make_move_iterator(nodes_.end()));
    nodes_.erase(first, nodes_.end());
    add(std::move(top.element));
  }

  bool has_root() const { return root_.has_value(); }
  PptxXmlElement take_root() { return std::move(*root_); }

 private:
  struct Open {
    PptxXmlElement element;
    size_t mark;
  };
  std::vector<PptxXmlNode> nodes_;
  std::vector<Open> open_;
  std::optional<PptxXmlElement> root_;
};

}  // namespace

std::expected<PptxXmlElement, PptxError> pptx_xml_parse(std::string_view bytes) {
  using base::xml::TokenKind;
  std::string storage;
  const std::string_view text = base::xml::decode_document(bytes, storage);
  base::xml::Tokenizer tokens(text, base::xml::TokenizerOptions::lenient());
  XmlTreeBuilder builder(document_is_utf8(text));
  TreeStack tree;
  size_t count = 0;

  for (;;) {
    auto token = tokens.next();
    if (!token) return std::unexpected(malformed(std::move(token).error()));
    const base::xml::Token& t = *token;
    switch (t.kind) {
      case TokenKind::StartTag:
        if (tree.has_root()) break;
        if (++count > kMaxElements || tree.depth() >= kMaxOpen) {
          return std::unexpected(malformed("document too large or too deeply nested"));
        }
        tree.open(builder.build(t));
        break;
      case TokenKind::EmptyTag:
        if (tree.has_root()) break;
        if (++count > kMaxElements) return std::unexpected(malformed("document too large"));
        tree.add(builder.build(t));
        break;
      case TokenKind::EndTag:
        if (!tree.empty()) tree.close();
        break;
      case TokenKind::Text:
        if (tree.empty() || !builder.valid(t.text)) break;
        tree.add_text([&](std::string& s) { base::xml::append_normalized_line_ends(s, t.text); });
        break;
      case TokenKind::CData:
        if (tree.empty() || t.text.empty()) break;
        tree.add_text([&](std::string& s) {
          if (builder.valid(t.text)) {
            base::xml::append_normalized_line_ends(s, t.text);
          } else {
            std::string decoded;
            base::xml::append_utf8_lossy(decoded, t.text);
            base::xml::append_normalized_line_ends(s, decoded);
          }
        });
        break;
      case TokenKind::Reference:
        if (tree.empty()) break;
        if (const auto c = base::xml::resolve_reference(t.name)) {
          tree.add_text([&](std::string& s) { base::append_utf8(s, *c); });
        }
        break;
      case TokenKind::Comment:
      case TokenKind::Declaration:
      case TokenKind::ProcessingInstruction:
      case TokenKind::Doctype:
        break;
      case TokenKind::End:
        while (!tree.empty()) tree.close();
        if (!tree.has_root()) return std::unexpected(malformed("no root element"));
        return tree.take_root();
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

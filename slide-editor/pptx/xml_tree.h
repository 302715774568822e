#pragma once
// The reader's XML tree: every XML part of a package becomes one of these
// before anything reads it. Elements keep their qualified names as written,
// attributes in document order (duplicates kept, namespace declarations as
// ordinary attributes) and children in document order.
//
// Storage is compact: an element's name and attributes live in one packed run
// of bytes, and text nodes are plain strings. A 96 MiB part may hold 4,000,000
// elements or tens of millions of attributes, so no name or value gets a string
// of its own. The packed runs of one parse (or one copy) share blocks that live
// as long as any element using them, so elements moved out of a tree stay valid
// after the tree is gone.
#include <cstdint>
#include <expected>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "slide-editor/pptx/pptx_error.h"

namespace quarvelin::pptx {

struct PptxXmlAttr {
  std::string_view name;
  std::string_view value;
};

class PptxXmlNode;
struct PptxXmlStore;

// Reading the packed runs of elements (below): a varint length, then that many bytes.
// Inline, as attribute look-ups are the readers' most frequent operation.
namespace xml_packed {
inline size_t get_varint(const char*& p) {
  const auto first = static_cast<unsigned char>(*p++);
  if (first < 0x80) return first;
  size_t v = first & 0x7F;
  int shift = 7;
  for (;;) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= static_cast<size_t>(b & 0x7F) << shift;
    if (b < 0x80) return v;
    shift += 7;
  }
}

inline std::string_view get_text(const char*& p) {
  const size_t len = get_varint(p);
  std::string_view s(p, len);
  p += len;
  return s;
}
}  // namespace xml_packed

// Memory of child lists (defined with the tree).
void* pptx_xml_list_allocate(size_t bytes);
void pptx_xml_list_deallocate(void* list) noexcept;

// The allocator of child lists. A parse gives each list memory in the tree's
// shared blocks, and the list holds one reference to them in a word before its
// first node, so it stays valid wherever it is moved. Lists that grow later,
// copies and lists made by callers get heap memory.
template <class T>
struct PptxXmlChildAllocator {
  using value_type = T;

  PptxXmlChildAllocator() noexcept = default;
  template <class U>
  PptxXmlChildAllocator(const PptxXmlChildAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    static_assert(alignof(T) <= alignof(void*));
    return static_cast<T*>(pptx_xml_list_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { pptx_xml_list_deallocate(p); }

  friend bool operator==(PptxXmlChildAllocator, PptxXmlChildAllocator) noexcept { return true; }
};

using PptxXmlChildren = std::vector<PptxXmlNode, PptxXmlChildAllocator<PptxXmlNode>>;

class PptxXmlElement {
 public:
  class AttrIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PptxXmlAttr;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PptxXmlAttr;

    AttrIterator() = default;
    PptxXmlAttr operator*() const { return current_; }
    AttrIterator& operator++();
    AttrIterator operator++(int) {
      AttrIterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const AttrIterator& o) const { return remaining_ == o.remaining_; }

   private:
    friend class PptxXmlElement;
    void load();
    const char* next_ = nullptr;  // packed bytes after current_
    uint32_t remaining_ = 0;      // attributes left, current_ included
    PptxXmlAttr current_;
  };

  class AttrRange {
   public:
    AttrIterator begin() const { return begin_; }
    AttrIterator end() const { return AttrIterator(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

   private:
    friend class PptxXmlElement;
    AttrIterator begin_;
    size_t size_ = 0;
  };

  PptxXmlElement() : PptxXmlElement(std::string_view()) {}
  explicit PptxXmlElement(std::string_view name);
  // Copies are deep and moves cheap; copying and releasing work without
  // recursion, so trees of any depth (edited ones included) are safe.
  PptxXmlElement(const PptxXmlElement& other);
  // Move and destruction are defined with the tree, in one optimised copy: every code that
  // builds or drops a tree uses that one, whatever flags it was compiled with.
  PptxXmlElement(PptxXmlElement&& other) noexcept;
  PptxXmlElement& operator=(const PptxXmlElement& other);
  PptxXmlElement& operator=(PptxXmlElement&& other) noexcept;
  ~PptxXmlElement();

  // The qualified name as written ("p:sp").
  std::string_view name() const;
  // The (name, value) pairs in document order.
  AttrRange attrs() const;
  // Appends an attribute; callers edit copies, not parsed trees, so this
  // repacks the element into a block of its own.
  void add_attr(std::string_view name, std::string_view value);

  // Text nodes and child elements in document order; edit in place freely.
  PptxXmlChildren children;

 private:
  friend class XmlTreeBuilder;
  friend class XmlTreeRelease;
  // An empty name and no attributes.
  static constexpr char kEmptyPacked[2] = {0, 0};
  // Frees the children and drops the references to packed bytes.
  void release();

  // Varint name length, name, varint count, then per attribute varint length
  // and bytes of the name, then of the value.
  const char* packed_;
  PptxXmlStore* store_ = nullptr;  // owns packed_'s bytes (one reference); none for a constant
};

// A node of the tree: an element or a text.
class PptxXmlNode {
 public:
  PptxXmlNode(PptxXmlElement e) : v_(std::move(e)) {}
  PptxXmlNode(std::string text) : v_(std::move(text)) {}

  bool is_element() const { return v_.index() == 0; }
  bool is_text() const { return v_.index() == 1; }
  // Nullptr when the node is of the other kind.
  const PptxXmlElement* element() const { return std::get_if<0>(&v_); }
  PptxXmlElement* element() { return std::get_if<0>(&v_); }
  const std::string* text() const { return std::get_if<1>(&v_); }
  std::string* text() { return std::get_if<1>(&v_); }

 private:
  std::variant<PptxXmlElement, std::string> v_;
};

inline std::string_view PptxXmlElement::name() const {
  const char* p = packed_;
  return xml_packed::get_text(p);
}

inline PptxXmlElement::AttrRange PptxXmlElement::attrs() const {
  const char* p = packed_;
  xml_packed::get_text(p);
  AttrRange r;
  r.size_ = xml_packed::get_varint(p);
  r.begin_.next_ = p;
  r.begin_.remaining_ = static_cast<uint32_t>(r.size_);
  if (r.size_ > 0) r.begin_.load();
  return r;
}

inline void PptxXmlElement::AttrIterator::load() {
  current_.name = xml_packed::get_text(next_);
  current_.value = xml_packed::get_text(next_);
}

inline PptxXmlElement::AttrIterator& PptxXmlElement::AttrIterator::operator++() {
  if (--remaining_ > 0) load();
  return *this;
}

// Parses one XML part (UTF-8, or UTF-16 with a byte-order mark) into its root
// element. Lenient about structure, strict about size: at most 4,000,000
// elements and 256 open levels. Fails only with MalformedXml.
std::expected<PptxXmlElement, PptxError> pptx_xml_parse(std::string_view bytes);
inline std::expected<PptxXmlElement, PptxError> pptx_xml_parse(std::span<const uint8_t> bytes) {
  return pptx_xml_parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Appends the XML text of the element and its descendants: attribute values
// double-quoted and escaped, text escaped, no declaration and no white space
// added. Elements deeper than 256 below the first call are left out.
void xml_subtree_write(const PptxXmlElement& element, std::string& out, unsigned depth = 0);
std::string xml_escape_attr_value(std::string_view text);
std::string xml_escape_text(std::string_view text);

}  // namespace quarvelin::pptx

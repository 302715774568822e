#include "slide-editor/pptx/xml_tree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "base/text.h"
#include "base/xml.h"

namespace quarvelin::pptx {

class XmlTreeRelease;

namespace {

constexpr size_t kMaxElements = 4'000'000;
constexpr size_t kMaxOpen = 256;
constexpr unsigned kMaxWriteDepth = 256;

inline void put_varint(std::string& out, size_t v) {
  if (v < 0x80) {
    out.push_back(static_cast<char>(v));
    return;
  }
  char buf[10];
  size_t n = 0;
  while (v >= 0x80) {
    buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    v >>= 7;
  }
  buf[n++] = static_cast<char>(v);
  out.append(buf, n);
}

using xml_packed::get_text;
using xml_packed::get_varint;

// The bytes one packed run takes.
size_t packed_size(const char* packed) {
  const char* p = packed;
  get_text(p);
  for (size_t count = get_varint(p); count > 0; --count) {
    get_text(p);
    get_text(p);
  }
  return static_cast<size_t>(p - packed);
}

}  // namespace

// ---- packed storage ----

// A chain of byte blocks holding packed runs and child lists. The first block
// counts the elements and lists (and the arena filling it) that still use the
// chain; the last one out frees every block.
struct PptxXmlStore {
  std::atomic<size_t> refs{1};
  PptxXmlStore* next = nullptr;

  char* bytes() { return reinterpret_cast<char*>(this + 1); }

  static PptxXmlStore* make(size_t capacity) {
    return new (::operator new(sizeof(PptxXmlStore) + capacity)) PptxXmlStore();
  }

  // Drops n references; frees the chain with the last.
  static void release(PptxXmlStore* head, size_t n) {
    if (head->refs.fetch_sub(n, std::memory_order_acq_rel) != n) return;
    while (head) {
      PptxXmlStore* next = head->next;
      head->~PptxXmlStore();
      ::operator delete(head);
      head = next;
    }
  }
};

namespace {

// Fills a chain with the packed runs of many elements and hands each element
// one reference. References are taken from the count in batches, so building a
// tree costs no atomic operation per element.
class PackedArena {
 public:
  explicit PackedArena(size_t first_block) : next_block_(std::max<size_t>(first_block, 64)) {}
  PackedArena(const PackedArena&) = delete;
  PackedArena& operator=(const PackedArena&) = delete;
  ~PackedArena() {
    if (head_) PptxXmlStore::release(head_, reserved_ + 1);
  }

  // Memory for a child list: word-aligned, after a header word holding the
  // list's reference to the chain.
  void* allocate_list(size_t bytes) {
    PptxXmlStore* const owner = take_ref();
    constexpr size_t kAlign = alignof(void*);
    const size_t need = bytes + kListHeader;
    auto pad = [&] { return (kAlign - reinterpret_cast<uintptr_t>(at_) % kAlign) % kAlign; };
    if (!head_ || static_cast<size_t>(end_ - at_) < need + pad()) grow(need);
    at_ += pad();
    std::memcpy(at_, &owner, kListHeader);
    void* list = at_ + kListHeader;
    at_ += need;
    return list;
  }

  // One reference to the chain for a child list.
  PptxXmlStore* take_ref() {
    if (!head_) grow(0);
    if (reserved_ == 0) {
      head_->refs.fetch_add(kBatch, std::memory_order_relaxed);
      reserved_ = kBatch;
    }
    --reserved_;
    return head_;
  }

  static constexpr size_t kListHeader = sizeof(PptxXmlStore*);

  // Copies the run in and returns where it now lives; `store` gets its reference.
  const char* put(std::string_view run, PptxXmlStore*& store) {
    char* to = reserve(run.size());
    std::memcpy(to, run.data(), run.size());
    return commit(run.size(), store);
  }

  // Room for a run of at most `bound` bytes, written in place and then committed.
  char* reserve(size_t bound) {
    if (!head_ || static_cast<size_t>(end_ - at_) < bound) grow(bound);
    return at_;
  }
  const char* commit(size_t used, PptxXmlStore*& store) {
    char* to = at_;
    at_ += used;
    if (reserved_ == 0) {
      head_->refs.fetch_add(kBatch, std::memory_order_relaxed);
      reserved_ = kBatch;
    }
    --reserved_;
    store = head_;
    return to;
  }

 private:
  static constexpr size_t kBatch = 4096;
  static constexpr size_t kLargestBlock = size_t{1} << 20;

  void grow(size_t need) {
    const size_t size = std::max(need, next_block_);
    PptxXmlStore* block = PptxXmlStore::make(size);
    if (!head_) {
      head_ = block;
    } else {
      // Blocks after the first carry no count of their own.
      tail_->next = block;
    }
    tail_ = block;
    at_ = block->bytes();
    end_ = at_ + size;
    next_block_ = std::min(next_block_ * 2, kLargestBlock);
  }

  PptxXmlStore* head_ = nullptr;
  PptxXmlStore* tail_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
  size_t reserved_ = 0;
  size_t next_block_;
};

// The arena giving child lists their memory while a parse closes an element.
thread_local PackedArena* t_list_arena = nullptr;

class ListArenaScope {
 public:
  explicit ListArenaScope(PackedArena& arena) { t_list_arena = &arena; }
  ListArenaScope(const ListArenaScope&) = delete;
  ListArenaScope& operator=(const ListArenaScope&) = delete;
  ~ListArenaScope() { t_list_arena = nullptr; }
};

// Gathers the references dropped while a tree is released.
thread_local XmlTreeRelease* t_release = nullptr;

}  // namespace

// Releases the references of many elements and child lists, one atomic
// operation per run of them sharing a chain. While a tree is released, child
// lists freed on this thread hand their references here too.
class XmlTreeRelease {
 public:
  XmlTreeRelease() : outer_(t_release) { t_release = this; }
  XmlTreeRelease(const XmlTreeRelease&) = delete;
  XmlTreeRelease& operator=(const XmlTreeRelease&) = delete;
  ~XmlTreeRelease() {
    t_release = outer_;
    flush();
  }

  void take(PptxXmlElement& e) {
    if (!e.store_) return;
    drop(e.store_);
    e.store_ = nullptr;
    e.packed_ = PptxXmlElement::kEmptyPacked;
  }

  void drop(PptxXmlStore* store) {
    if (store != store_) {
      flush();
      store_ = store;
    }
    ++count_;
  }

 private:
  void flush() {
    if (store_) PptxXmlStore::release(store_, count_);
    store_ = nullptr;
    count_ = 0;
  }

  XmlTreeRelease* outer_;
  PptxXmlStore* store_ = nullptr;
  size_t count_ = 0;
};

void* pptx_xml_list_allocate(size_t bytes) {
  if (t_list_arena) return t_list_arena->allocate_list(bytes);
  char* p = static_cast<char*>(::operator new(bytes + PackedArena::kListHeader));
  const PptxXmlStore* const none = nullptr;
  std::memcpy(p, &none, sizeof none);
  return p + PackedArena::kListHeader;
}

void pptx_xml_list_deallocate(void* list) noexcept {
  char* p = static_cast<char*>(list) - PackedArena::kListHeader;
  PptxXmlStore* owner;
  std::memcpy(&owner, p, sizeof owner);
  if (!owner) {
    ::operator delete(p);
  } else if (t_release) {
    t_release->drop(owner);
  } else {
    PptxXmlStore::release(owner, 1);
  }
}

namespace {

// One element's run in a block of its own.
const char* put_alone(std::string_view run, PptxXmlStore*& store) {
  store = PptxXmlStore::make(run.size());
  std::memcpy(store->bytes(), run.data(), run.size());
  return store->bytes();
}

}  // namespace

// ---- element storage ----

PptxXmlElement::PptxXmlElement(std::string_view name) : packed_(kEmptyPacked) {
  if (name.empty()) return;
  std::string run;
  run.reserve(name.size() + 11);
  put_varint(run, name.size());
  run.append(name);
  put_varint(run, 0);
  packed_ = put_alone(run, store_);
}

PptxXmlElement::PptxXmlElement(const PptxXmlElement& other) : packed_(kEmptyPacked) {
  // Copy level by level from a work list into one new chain. Each child list is
  // sized before it is filled, so the pointers kept in the list stay valid.
  const size_t own = packed_size(other.packed_);
  PackedArena arena(own + (other.children.empty() ? 0 : 1024));
  packed_ = arena.put(std::string_view(other.packed_, own), store_);
  struct Job {
    const PptxXmlElement* from;
    PptxXmlElement* to;
  };
  std::vector<Job> jobs;
  if (!other.children.empty()) jobs.push_back({&other, this});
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
      head.packed_ = arena.put(std::string_view(from->packed_, packed_size(from->packed_)), head.store_);
      job.to->children.emplace_back(std::move(head));
      if (!from->children.empty()) jobs.push_back({from, job.to->children.back().element()});
    }
  }
}

PptxXmlElement::PptxXmlElement(PptxXmlElement&& other) noexcept
    : children(std::move(other.children)), packed_(other.packed_), store_(other.store_) {
  other.children.clear();
  other.packed_ = kEmptyPacked;
  other.store_ = nullptr;
}

PptxXmlElement::~PptxXmlElement() {
  if (store_ || !children.empty()) release();
}

PptxXmlElement& PptxXmlElement::operator=(const PptxXmlElement& other) {
  if (this != &other) *this = PptxXmlElement(other);
  return *this;
}

PptxXmlElement& PptxXmlElement::operator=(PptxXmlElement&& other) noexcept {
  if (this == &other) return *this;
  // `other` may live inside this element: take it out before the old content goes.
  PptxXmlElement taken(std::move(other));
  std::swap(children, taken.children);
  std::swap(packed_, taken.packed_);
  std::swap(store_, taken.store_);
  return *this;
}

void PptxXmlElement::release() {
  if (children.empty()) {
    if (store_) PptxXmlStore::release(store_, 1);
    store_ = nullptr;
    packed_ = kEmptyPacked;
    return;
  }
  // Free child lists from a work list so that a deep tree never recurses: a list
  // is freed only once every element in it has handed its own children over.
  // Leaves and texts, most of any tree, are freed in place with their list, and
  // the references the elements and lists held are dropped in runs.
  XmlTreeRelease drop;
  drop.take(*this);
  std::vector<PptxXmlChildren> pending;
  pending.push_back(std::move(children));
  while (!pending.empty()) {
    PptxXmlChildren list = std::move(pending.back());
    pending.pop_back();
    for (PptxXmlNode& n : list) {
      PptxXmlElement* e = n.element();
      if (!e) continue;
      drop.take(*e);
      if (!e->children.empty()) pending.push_back(std::move(e->children));
    }
  }
}

void PptxXmlElement::add_attr(std::string_view name, std::string_view value) {
  const char* p = packed_;
  const std::string_view own_name = get_text(p);
  const size_t count = get_varint(p);
  const std::string_view rest(p, packed_ + packed_size(packed_) - p);
  std::string run;
  run.reserve(own_name.size() + rest.size() + name.size() + value.size() + 40);
  put_varint(run, own_name.size());
  run.append(own_name);
  put_varint(run, count + 1);
  run.append(rest);
  put_varint(run, name.size());
  run.append(name);
  put_varint(run, value.size());
  run.append(value);
  PptxXmlStore* old = store_;
  packed_ = put_alone(run, store_);
  if (old) PptxXmlStore::release(old, 1);
}

// Packs tokens into elements whose runs go to one arena. When the whole document
// is known to be valid UTF-8 the per-piece checks are skipped.
class XmlTreeBuilder {
 public:
  XmlTreeBuilder(bool document_utf8, size_t document_size)
      : document_utf8_(document_utf8), arena_(std::min<size_t>(document_size / 2 + 64, 64 * 1024)) {}

  PptxXmlElement build(const base::xml::Token& tag) {
    if (document_utf8_) return build_in_place(tag);
    std::string& run = run_;
    run.clear();
    put_text(run, tag.name);
    put_varint(run, tag.attributes.size());
    for (const auto& a : tag.attributes) {
      put_text(run, a.name);
      if (plain_value(a.raw_value)) {
        put_varint(run, a.raw_value.size());
        run.append(a.raw_value);
      } else if (auto normalized = base::xml::normalize_attribute_value(a.raw_value)) {
        put_varint(run, normalized->size());
        run.append(*normalized);
      } else {
        put_text(run, a.raw_value);
      }
    }
    PptxXmlElement e;
    e.packed_ = arena_.put(run, e.store_);
    return e;
  }

  bool valid(std::string_view bytes) const { return document_utf8_ || base::is_valid_utf8(bytes); }

  PackedArena& arena() { return arena_; }

 private:
  static constexpr size_t kVarintMax = 10;

  static char* write_varint(char* p, size_t v) {
    while (v >= 0x80) {
      *p++ = static_cast<char>(0x80 | (v & 0x7F));
      v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
  }
  static char* write_text(char* p, std::string_view s) {
    p = write_varint(p, s.size());
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }

  // A document known to be UTF-8 needs no repairs, and normalising a value never
  // lengthens it, so the run is written straight into the arena.
  PptxXmlElement build_in_place(const base::xml::Token& tag) {
    size_t bound = tag.name.size() + 2 * kVarintMax;
    for (const auto& a : tag.attributes) bound += a.name.size() + a.raw_value.size() + 2 * kVarintMax;
    char* const start = arena_.reserve(bound);
    char* p = write_text(start, tag.name);
    p = write_varint(p, tag.attributes.size());
    for (const auto& a : tag.attributes) {
      p = write_text(p, a.name);
      bool plain = true;
      for (const char c : a.raw_value) plain &= !(c == '&' || c == '\t' || c == '\n' || c == '\r');
      if (plain) {
        p = write_text(p, a.raw_value);
      } else {
        const auto normalized = base::xml::normalize_attribute_value(a.raw_value);
        p = write_text(p, normalized ? std::string_view(*normalized) : a.raw_value);
      }
    }
    PptxXmlElement e;
    e.packed_ = arena_.commit(static_cast<size_t>(p - start), e.store_);
    return e;
  }

  // Valid UTF-8 without references or characters that normalisation changes.
  bool plain_value(std::string_view raw) const {
    for (char c : raw) {
      if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
    }
    return valid(raw);
  }

  // Length and bytes, repaired to UTF-8 when needed.
  void put_text(std::string& run, std::string_view bytes) {
    if (valid(bytes)) {
      put_varint(run, bytes.size());
      run.append(bytes);
      return;
    }
    scratch_.clear();
    base::xml::append_utf8_lossy(scratch_, bytes);
    put_varint(run, scratch_.size());
    run.append(scratch_);
  }

  bool document_utf8_;
  PackedArena arena_;
  std::string run_;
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

// Byte classes of the scanner.
constexpr uint8_t kSpace = 1;     // XML white space
constexpr uint8_t kNameEnd = 2;   // ends a tag, attribute or reference name
constexpr uint8_t kTextStop = 4;  // ends a run of character data
constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> t{};
  for (char c : {' ', '\t', '\n', '\r'}) t[static_cast<unsigned char>(c)] = kSpace | kNameEnd;
  for (char c : {'/', '>', '<', '=', '"', '\''}) t[static_cast<unsigned char>(c)] |= kNameEnd;
  for (char c : {'<', '&'}) t[static_cast<unsigned char>(c)] |= kTextStop;
  return t;
}();

// The tokens of a document under the lenient reading of base::xml's tokenizer
// (end tags unchecked, <a/> one token, text untrimmed, comments unvalidated,
// duplicate attributes kept and malformed ones skipped, references as their own
// tokens), with its error texts and byte offsets, read in one pass with table
// lookups.
class LenientScanner {
 public:
  explicit LenientScanner(std::string_view input) : in_(input.data()), n_(input.size()) {
    attributes_.reserve(16);
  }

  // The next token into `t`; false with error() set when the input is malformed.
  bool next(base::xml::Token& t) {
    using base::xml::TokenKind;
    if (pos_ >= n_) {
      t.kind = TokenKind::End;
      t.offset = n_;
      return true;
    }
    if (in_[pos_] == '<') return markup(t);
    if (in_[pos_] == '&') return reference(t);
    size_t p = pos_ + 1;
    while (p < n_ && !(cls(in_[p]) & kTextStop)) ++p;
    t.kind = TokenKind::Text;
    t.offset = pos_;
    t.text = view(pos_, p);
    pos_ = p;
    return true;
  }

  std::string& error() { return error_; }

 private:
  static uint8_t cls(char c) { return kClasses[static_cast<unsigned char>(c)]; }
  std::string_view view(size_t from, size_t to) const { return std::string_view(in_ + from, to - from); }
  bool at(size_t p, std::string_view s) const { return n_ - p >= s.size() && std::memcmp(in_ + p, s.data(), s.size()) == 0; }
  size_t find(std::string_view s, size_t from) const { return std::string_view(in_, n_).find(s, from); }

  bool fail(std::string_view what, size_t offset) {
    error_.assign(what);
    error_ += " at byte ";
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, offset);
    error_.append(buf, end);
    return false;
  }

  bool reference(base::xml::Token& t) {
    const size_t start = pos_;
    size_t p = start + 1;
    while (p < n_ && in_[p] != ';' && in_[p] != '&' && in_[p] != '<') ++p;
    if (p >= n_ || in_[p] != ';') return fail("'&' without a closing ';'", start);
    t.kind = base::xml::TokenKind::Reference;
    t.offset = start;
    t.name = view(start + 1, p);
    pos_ = p + 1;
    return true;
  }

  bool markup(base::xml::Token& t) {
    using base::xml::TokenKind;
    const size_t start = pos_;
    const char second = start + 1 < n_ ? in_[start + 1] : '\0';
    if (second == '/') return end_tag(t);
    if (second != '!' && second != '?') return tag(t);
    t.offset = start;
    if (at(start, "<!--")) {
      const size_t end = find("-->", start + 4);
      if (end == std::string_view::npos) return fail("comment not closed", start);
      t.kind = TokenKind::Comment;
      t.text = view(start + 4, end);
      pos_ = end + 3;
      return true;
    }
    if (at(start, "<![CDATA[")) {
      const size_t end = find("]]>", start + 9);
      if (end == std::string_view::npos) return fail("CDATA section not closed", start);
      t.kind = TokenKind::CData;
      t.text = view(start + 9, end);
      pos_ = end + 3;
      return true;
    }
    if (at(start, "<!DOCTYPE")) return doctype(t);
    if (second == '!') return fail("malformed markup declaration", start);
    const size_t end = find("?>", start + 2);
    if (end == std::string_view::npos) return fail("processing instruction not closed", start);
    size_t p = start + 2;
    while (p < end && !(cls(in_[p]) & kNameEnd) && in_[p] != '?') ++p;
    t.name = view(start + 2, p);
    if (t.name.empty()) return fail("processing instruction without a target", start);
    t.kind = t.name == "xml" ? TokenKind::Declaration : TokenKind::ProcessingInstruction;
    t.text = view(p, end);
    pos_ = end + 2;
    return true;
  }

  bool doctype(base::xml::Token& t) {
    const size_t start = pos_;
    size_t p = start + 9;
    int brackets = 0;
    while (p < n_) {
      const char c = in_[p];
      if (c == '"' || c == '\'') {
        const size_t close = std::string_view(in_, n_).find(c, p + 1);
        if (close == std::string_view::npos) break;
        p = close + 1;
        continue;
      }
      if (at(p, "<!--")) {
        const size_t close = find("-->", p + 4);
        if (close == std::string_view::npos) break;
        p = close + 3;
        continue;
      }
      if (c == '[') ++brackets;
      if (c == ']' && brackets > 0) --brackets;
      if (c == '>' && brackets == 0) {
        t.kind = base::xml::TokenKind::Doctype;
        t.offset = start;
        t.text = view(start + 9, p);
        pos_ = p + 1;
        return true;
      }
      ++p;
    }
    return fail("DOCTYPE not closed", start);
  }

  bool end_tag(base::xml::Token& t) {
    const size_t start = pos_;
    size_t p = start + 2;
    while (p < n_ && !(cls(in_[p]) & kNameEnd)) ++p;
    const std::string_view name = view(start + 2, p);
    if (name.empty()) return fail("malformed end tag", start);
    while (p < n_ && (cls(in_[p]) & kSpace)) ++p;
    if (p >= n_) return fail("end tag not closed", start);
    if (in_[p] != '>') return fail("malformed end tag", start);
    pos_ = p + 1;
    t.kind = base::xml::TokenKind::EndTag;
    t.offset = start;
    t.name = name;
    return true;
  }

  bool tag(base::xml::Token& t) {
    const size_t start = pos_;
    const size_t n = n_;
    size_t p = start + 1;
    while (p < n && !(cls(in_[p]) & kNameEnd)) ++p;
    const std::string_view name = view(start + 1, p);
    if (name.empty()) return fail("malformed tag", start);
    attributes_.clear();
    bool empty = false;
    for (;;) {
      while (p < n && (cls(in_[p]) & kSpace)) ++p;
      if (p >= n) {
        std::string what = "tag <";
        what.append(name);
        what += "> not closed";
        return fail(what, start);
      }
      const char c = in_[p];
      if (c == '>') {
        ++p;
        break;
      }
      if (c == '/') {
        if (p + 1 < n && in_[p + 1] == '>') {
          p += 2;
          empty = true;
          break;
        }
        ++p;
        continue;
      }
      if (c == '<') return fail("'<' inside a tag", p);
      const size_t attr_start = p;
      while (p < n && !(cls(in_[p]) & kNameEnd)) ++p;
      if (p == attr_start) {  // a stray '=' or quote
        ++p;
        continue;
      }
      const std::string_view attr_name = view(attr_start, p);
      while (p < n && (cls(in_[p]) & kSpace)) ++p;
      if (p >= n || in_[p] != '=') continue;
      ++p;
      while (p < n && (cls(in_[p]) & kSpace)) ++p;
      if (p >= n) continue;  // reported as an unclosed tag above
      const char quote = in_[p];
      if (quote != '"' && quote != '\'') {
        while (p < n && !(cls(in_[p]) & kSpace) && in_[p] != '>' && in_[p] != '<' &&
               !(in_[p] == '/' && p + 1 < n && in_[p + 1] == '>')) {
          ++p;
        }
        continue;
      }
      size_t close = p + 1;
      while (close < n && in_[close] != quote && in_[close] != '<') ++close;
      if (close >= n || in_[close] != quote) {
        ++p;  // skip the attribute and read on after its opening quote
        continue;
      }
      attributes_.push_back({attr_name, view(p + 1, close)});
      p = close + 1;
    }
    pos_ = p;
    t.kind = empty ? base::xml::TokenKind::EmptyTag : base::xml::TokenKind::StartTag;
    t.offset = start;
    t.name = name;
    t.attributes = attributes_;
    return true;
  }

  const char* in_;
  size_t n_;
  size_t pos_ = 0;
  std::vector<base::xml::RawAttribute> attributes_;
  std::string error_;
};

// The nodes of the elements still open, on one stack: each open element owns the
// stack's nodes from its mark on. Closing an element moves its children into a list
// of exactly their size, so no child list grows by copies. Character data between
// two nodes gathers in one buffer and becomes one text node of its exact size.
class TreeStack {
 public:
  explicit TreeStack(PackedArena& arena) : arena_(arena) {
    // The working lists of the thread's last parse, when it left them: a package
    // parses many small parts one after another.
    nodes_.swap(t_spare_nodes);
    open_.swap(t_spare_open);
    nodes_.reserve(1024);
    open_.reserve(kMaxOpen);
  }
  TreeStack(const TreeStack&) = delete;
  TreeStack& operator=(const TreeStack&) = delete;
  ~TreeStack() {
    nodes_.clear();
    open_.clear();
    if (nodes_.capacity() <= kSpareNodes) nodes_.swap(t_spare_nodes);
    open_.swap(t_spare_open);
  }

  size_t depth() const { return open_.size(); }
  bool empty() const { return open_.empty(); }

  void open(PptxXmlElement e) {
    flush_text();
    open_.push_back({std::move(e), nodes_.size()});
  }

  void add(PptxXmlElement e) {
    flush_text();
    if (open_.empty()) {
      root_.emplace(std::move(e));
    } else {
      nodes_.emplace_back(std::move(e));
    }
  }

  // Character data of the innermost element, appended to its pending text.
  std::string& text() { return text_; }

  // The closed element's child list gets its memory from the arena.
  void close() {
    flush_text();
    Open top = std::move(open_.back());
    open_.pop_back();
    const auto first = nodes_.begin() + static_cast<std::ptrdiff_t>(top.mark);
    if (first != nodes_.end()) {
      ListArenaScope scope(arena_);
      top.element.children.reserve(static_cast<size_t>(nodes_.end() - first));
    }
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

  void flush_text() {
    if (text_.empty()) return;
    nodes_.emplace_back(std::string(text_));
    text_.clear();
  }

  // Working lists larger than this are given back rather than kept for the next parse.
  static constexpr size_t kSpareNodes = 16'384;
  static inline thread_local std::vector<PptxXmlNode> t_spare_nodes;
  static inline thread_local std::vector<Open> t_spare_open;

  PackedArena& arena_;
  std::vector<PptxXmlNode> nodes_;
  std::vector<Open> open_;
  std::optional<PptxXmlElement> root_;
  std::string text_;
};

}  // namespace

std::expected<PptxXmlElement, PptxError> pptx_xml_parse(std::string_view bytes) {
  using base::xml::TokenKind;
  std::string storage;
  const std::string_view text = base::xml::decode_document(bytes, storage);
  LenientScanner tokens(text);
  XmlTreeBuilder builder(document_is_utf8(text), text.size());
  TreeStack tree(builder.arena());
  size_t count = 0;
  base::xml::Token t;

  for (;;) {
    if (!tokens.next(t)) return std::unexpected(malformed(std::move(tokens.error())));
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
        base::xml::append_normalized_line_ends(tree.text(), t.text);
        break;
      case TokenKind::CData:
        if (tree.empty() || t.text.empty()) break;
        if (builder.valid(t.text)) {
          base::xml::append_normalized_line_ends(tree.text(), t.text);
        } else {
          std::string decoded;
          base::xml::append_utf8_lossy(decoded, t.text);
          base::xml::append_normalized_line_ends(tree.text(), decoded);
        }
        break;
      case TokenKind::Reference:
        if (tree.empty()) break;
        if (const auto c = base::xml::resolve_reference(t.name)) base::append_utf8(tree.text(), *c);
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

/*
 * Turns an XML part into an editable tree and back, and holds the edits and searches made on that
 * tree. The parser cuts each token's raw bytes out of the input and keeps the open elements on a
 * stack, moving an element into its parent when it closes. Element operations match children by
 * local name and decode or encode a value at the moment it is read or set. The writer copies
 * stored text out as it stands, so whatever is put into a text node must already be escaped.
 */
#include "office/xml_tree.h"

#include <algorithm>

#include <fmt/core.h>

#include "base/num.h"
#include "base/text.h"
#include "base/xml.h"

namespace pelnor::office {

namespace {

bool in_successors(std::string_view local, Successors successors) {
  return std::find(successors.begin(), successors.end(), local) != successors.end();
}

// Matches the default declaration "xmlns" as well as prefixed ones such as "xmlns:r".
bool is_namespace_key(std::string_view key) { return key.starts_with("xmlns"); }

// The tokenizer's errors end with " at byte N"; ours carry the offset in front instead.
std::string_view without_offset(std::string_view what) {
  // The last occurrence is the one cut, so the same words quoted earlier in a message stay.
  const std::size_t at = what.rfind(" at byte ");
  return at == std::string_view::npos ? what : what.substr(0, at);
}

// Works on the tokenizer's wording: a message with another beginning is reported by byte offset
// and without the tag's name.
bool is_attribute_error(std::string_view what) {
  return what.starts_with("malformed attribute") || what.starts_with("attribute without a value") ||
         what.starts_with("attribute value without");
}

// The qualified name of the tag starting at `offset` (for messages about its attributes).
std::string_view tag_name_at(std::string_view input, std::size_t offset) {
  std::size_t end = offset + 1;
  while (end < input.size()) {
    const char c = input[end];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '<' || c == '=') break;
    ++end;
  }
  // The check keeps substr within range when the offset is at or past the end; a lone "<" as the
  // last byte gives an empty name.
  return offset + 1 <= input.size() ? input.substr(offset + 1, end - offset - 1) : std::string_view();
}

// Where a token's raw text ends in the input. The tokenizer reports views into the input and
// skips nothing between tokens (text is untrimmed), so the end follows from the token itself.
std::size_t token_end(std::string_view input, const base::xml::Token& token) {
  using base::xml::TokenKind;
  // Plain pointer arithmetic, valid only for views into the very buffer of `input`; a view of a
  // copied string would give a meaningless offset.
  const auto end_of = [&](std::string_view view) {
    return static_cast<std::size_t>(view.data() + view.size() - input.data());
  };
  switch (token.kind) {
    case TokenKind::Text:
      return end_of(token.text);
    case TokenKind::Comment:
    case TokenKind::CData:
      return end_of(token.text) + 3;  // "-->" or "]]>"
    case TokenKind::Declaration:
    case TokenKind::ProcessingInstruction:
      return end_of(token.text) + 2;  // "?>"
    case TokenKind::Doctype:
      return end_of(token.text) + 1;  // ">"
    case TokenKind::StartTag:
    case TokenKind::EmptyTag:
    case TokenKind::EndTag: {
      // The tag's closing ">" is the first one after its last attribute value (values may hold ">").
      std::size_t from = end_of(token.name);
      // The 1 steps over the closing quote. In <a b="x>y"> the value ends at offset 9, the search
      // starts at 10 and the result is 11; a search from the name would stop at the ">" inside the
      // value.
      if (!token.attributes.empty()) from = end_of(token.attributes.back().raw_value) + 1;
      return input.find('>', from) + 1;
    }
    case TokenKind::Reference:
      return end_of(token.name) + 1;  // ";"
    case TokenKind::End:
      break;
  }
  return input.size();
}

// Adjacent pieces of text grow one node, so text is split only where an element or a raw node
// stands between.
void append_text(EditorXmlElement& parent, std::string_view raw) {
  if (!parent.children.empty()) {
    if (auto* text = std::get_if<XmlText>(&parent.children.back().value)) {
      text->escaped.append(raw);
      return;
    }
  }
  parent.children.push_back(EditorXmlNode{XmlText{std::string(raw)}});
}

// Takes the attribute values undecoded and in their order, which is what lets the writer give them
// back as they were.
EditorXmlElement start_element(const base::xml::Token& tag) {
  EditorXmlElement element{std::string(tag.name)};
  element.attributes.reserve(tag.attributes.size());
  for (const auto& a : tag.attributes) element.attributes.emplace_back(std::string(a.name), std::string(a.raw_value));
  return element;
}

}  // namespace

// ---- element operations ----

EditorXmlElement* EditorXmlElement::child(std::string_view local_name) {
  for (auto& node : children) {
    if (auto* e = node.element(); e && xml_local_name(e->name) == local_name) return e;
  }
  return nullptr;
}

const EditorXmlElement* EditorXmlElement::child(std::string_view local_name) const {
  // The lookup changes nothing, so casting const away here is only a way to share the loop.
  return const_cast<EditorXmlElement*>(this)->child(local_name);
}

// An existing child is returned as it is, with its own prefix and place; `qualified_name` in full
// and `successors` matter only when one is created.
EditorXmlElement& EditorXmlElement::child_ensure(std::string_view qualified_name, Successors successors) {
  if (auto* existing = child(xml_local_name(qualified_name))) return *existing;
  return child_insert(EditorXmlElement{std::string(qualified_name)}, successors);
}

// Does not look for an existing child of the same name. With children a, c, d and successors {c,
// d} the new element lands between a and c; text and raw nodes never match, and without a match it
// goes last. The reference returned points into `children`, so a later insertion or removal there
// can invalidate it.
EditorXmlElement& EditorXmlElement::child_insert(EditorXmlElement element, Successors successors) {
  auto at = std::find_if(children.begin(), children.end(), [&](const EditorXmlNode& node) {
    const auto* e = node.element();
    return e && in_successors(xml_local_name(e->name), successors);
  });
  at = children.insert(at, EditorXmlNode{std::move(element)});
  return *at->element();
}

EditorXmlElement& EditorXmlElement::child_set(EditorXmlElement element, Successors successors) {
  // A view into `element.name`: it must not be read once `element` has been moved from, which is
  // why both moves come after the last comparison.
  const std::string_view local = xml_local_name(element.name);
  for (auto& node : children) {
    if (auto* e = node.element(); e && xml_local_name(e->name) == local) {
      *e = std::move(element);
      return *e;
    }
  }
  return child_insert(std::move(element), successors);
}

// Two full passes, so an exact key wins even when it stands later: for r:id="rId2" id="256", "id"
// gives 256. With r:id alone, "id" gives rId2.
std::optional<std::string> EditorXmlElement::attr(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) return xml_decode_value(value);
  }
  const std::string_view local = xml_local_name(name);
  for (const auto& [key, value] : attributes) {
    // Without the namespace test a lookup of "r" could return the URI declared by xmlns:r.
    if (!is_namespace_key(key) && xml_local_name(key) == local) return xml_decode_value(value);
  }
  return std::nullopt;
}

std::optional<std::int64_t> EditorXmlElement::attr_int(std::string_view name) const {
  const auto value = attr(name);
  if (!value) return std::nullopt;
  std::string_view digits = base::trim(*value);
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    // A second sign is refused here, so that "+-5" is not read as -5 once its plus is gone.
    if (digits.starts_with('-') || digits.starts_with('+')) return std::nullopt;
  }
  if (digits.empty()) return std::nullopt;
  return base::parse_i64(digits);
}

// Matches the exact key only, unlike attr(): setting "id" on an element that has just r:id appends
// a new attribute and leaves r:id alone.
void EditorXmlElement::set_attr(std::string_view key, std::string_view plain_value) {
  std::string escaped = xml_encode_value(plain_value);
  for (auto& [k, v] : attributes) {
    if (k == key) {
      v = std::move(escaped);
      return;
    }
  }
  attributes.emplace_back(std::string(key), std::move(escaped));
}

void EditorXmlElement::remove_attr(std::string_view key) {
  std::erase_if(attributes, [&](const auto& a) { return a.first == key; });
}

namespace {
// Decodes node by node, so an entity that cannot be resolved leaves only its own text node
// undecoded.
void collect_text(const EditorXmlElement& element, std::string& out) {
  for (const auto& node : element.children) {
    if (const auto* e = node.element()) {
      collect_text(*e, out);
    } else if (const auto* t = std::get_if<XmlText>(&node.value)) {
      out += xml_decode_value(t->escaped);
    }
  }
}

// Looks at direct children only. Text and raw nodes stay, including the white space that stood
// around a removed element.
template <class Pred>
void remove_child_elements(std::vector<EditorXmlNode>& children, Pred pred) {
  std::erase_if(children, [&](const EditorXmlNode& node) {
    const auto* e = node.element();
    return e && pred(*e);
  });
}
}  // namespace

std::string EditorXmlElement::text() const {
  std::string out;
  collect_text(*this, out);
  return out;
}

void EditorXmlElement::remove_children_named(std::string_view local_name) {
  remove_child_elements(children, [&](const EditorXmlElement& e) { return xml_local_name(e.name) == local_name; });
}

void EditorXmlElement::remove_children_by_rel_id(std::string_view id) {
  // An element without the attribute gives an empty optional, which equals no string, so it is
  // kept even when `id` is empty.
  remove_child_elements(children, [&](const EditorXmlElement& e) { return e.attr("Id") == id; });
}

void EditorXmlElement::remove_children_by_num_id(std::uint32_t id) {
  remove_child_elements(children, [&](const EditorXmlElement& e) {
    const auto v = e.attr_int("id");
    // Compared as 64-bit numbers: ids above the signed 32-bit range still match, and "007" matches
    // 7.
    return v && *v == static_cast<std::int64_t>(id);
  });
}

void EditorXmlElement::remove_children_by_r_id(std::string_view r_id) {
  // Through attr()'s fallback this also finds the id under another prefix than "r".
  remove_child_elements(children, [&](const EditorXmlElement& e) { return e.attr("r:id") == r_id; });
}

// ---- parsing ----

base::Result<EditorXmlDocument> xml_parse_tree(std::string_view text) {
  base::xml::TokenizerOptions options;
  // The end-tag case below closes the top of the stack without comparing names, so it relies on
  // the tokenizer to refuse a mismatch.
  options.check_end_tags = true;
  options.allow_stray_end_tags = false;
  // Empty tags must arrive as such: expanded into a pair they would set keeps_end_tag, and <a/>
  // would be written as <a></a>.
  options.expand_empty_tags = false;
  // Trimmed text would break token_end, which takes each token to begin where the last one ended,
  // and would lose white space on writing.
  options.trim_text = false;
  // Repeated keys are therefore loaded as they stand: attr() and set_attr() use the first exact
  // match, remove_attr() drops them all.
  options.check_duplicate_attributes = false;
  options.references_as_events = false;  // references stay inside the text they stand in
  base::xml::Tokenizer tokenizer(text, options);

  EditorXmlDocument doc;
  // Open elements, outermost first, held by value. A parent does not contain a child until that
  // child's end tag has been read.
  std::vector<EditorXmlElement> stack;
  bool have_root = false;

  // Outside the root everything goes verbatim to the prolog or, once the root is closed, to the
  // epilog.
  auto place_raw = [&](std::string_view raw, bool as_text) {
    if (!stack.empty()) {
      if (as_text) {
        append_text(stack.back(), raw);
      } else {
        stack.back().children.push_back(EditorXmlNode{XmlRaw{std::string(raw)}});
      }
    } else {
      (have_root ? doc.epilog : doc.prolog).append(raw);
    }
  };
  // Hands a completed element to its parent, or makes it the root when nothing is open. A second
  // root is therefore noticed when it closes, not when it opens.
  auto finish = [&](EditorXmlElement element) -> base::Status {
    if (!stack.empty()) {
      stack.back().children.push_back(EditorXmlNode{std::move(element)});
      return {};
    }
    if (have_root) return base::fail("XML has more than one root element");
    doc.root = std::move(element);
    have_root = true;
    return {};
  };

  std::size_t before = 0;  // where the next read starts
  for (;;) {
    // Tested before the read, so that input cut off inside an element gets this message and not
    // one of the tokenizer's.
    if (before >= text.size() && !stack.empty()) return base::fail("XML ends before its elements are closed");
    auto token = tokenizer.next();
    if (!token) {
      const std::string_view what = without_offset(token.error());
      if (is_attribute_error(what)) {
        return base::fail(fmt::format("bad attribute on <{}>: {}", tag_name_at(text, before), what));
      }
      return base::fail(fmt::format("XML error at byte {}: {}", before, what));
    }
    const std::size_t after = token_end(text, *token);
    // Every byte since the previous token, delimiters included.
    const std::string_view raw = text.substr(before, after - before);
    before = after;
    using base::xml::TokenKind;
    switch (token->kind) {
      case TokenKind::StartTag:
      case TokenKind::EmptyTag: {
        // The stack holds the ancestors only, so with a limit of 1024 an element at level 1024 is
        // accepted and one at level 1025 refused, empty tags included.
        if (stack.size() >= kMaxXmlDepth) {
          return base::fail(
              fmt::format("XML error at byte {}: elements nested deeper than {} levels", token->offset, kMaxXmlDepth));
        }
        EditorXmlElement element = start_element(*token);
        if (token->kind == TokenKind::StartTag) {
          element.keeps_end_tag = true;
          stack.push_back(std::move(element));
        } else {
          BASE_TRY_VOID(finish(std::move(element)));
        }
        break;
      }
      case TokenKind::EndTag: {
        if (stack.empty()) return base::fail("XML closes an element it never opened");
        EditorXmlElement element = std::move(stack.back());
        stack.pop_back();
        BASE_TRY_VOID(finish(std::move(element)));
        break;
      }
      case TokenKind::Text:
      case TokenKind::Reference:
        place_raw(raw, true);
        break;
      case TokenKind::CData:
      case TokenKind::Comment:
      case TokenKind::Declaration:
      case TokenKind::ProcessingInstruction:
      case TokenKind::Doctype:
        place_raw(raw, false);
        break;
      case TokenKind::End:
        if (!stack.empty()) return base::fail("XML ends before its elements are closed");
        // Empty input ends here too, as does input holding nothing but comments or declarations.
        if (!have_root) return base::fail("XML has no root element");
        return doc;
    }
  }
}

// ---- writing ----

void xml_write_tree(const EditorXmlElement& element, std::string& out) {
  out += '<';
  out += element.name;
  for (const auto& [key, value] : element.attributes) {
    out += ' ';
    out += key;
    out += "=\"";
    // A value read from single quotes may hold bare double quotes, which would end the attribute
    // early: a='say "x"' is written as a="say &quot;x&quot;".
    std::size_t from = 0;
    for (;;) {
      const std::size_t quote = value.find('"', from);
      if (quote == std::string::npos) {
        out.append(value, from);
        break;
      }
      out.append(value, from, quote - from);
      out += "&quot;";
      from = quote + 1;
    }
    out += '"';
  }
  // An element built in code or read as <a/> is written short when childless; one read with an end
  // tag keeps that form even after its children are removed.
  if (element.children.empty() && !element.keeps_end_tag) {
    out += "/>";
    return;
  }
  out += '>';
  for (const auto& node : element.children) {
    if (const auto* e = node.element()) {
      xml_write_tree(*e, out);
    } else if (const auto* t = std::get_if<XmlText>(&node.value)) {
      out += t->escaped;
    } else {
      out += std::get<XmlRaw>(node.value).markup;
    }
  }
  out += "</";
  out += element.name;
  out += '>';
}

std::string xml_write_document(const EditorXmlDocument& document) {
  std::string out;
  out.reserve(4096);
  out += document.prolog;
  xml_write_tree(document.root, out);
  out += document.epilog;
  return out;
}

// Returns a view into the argument, so the name must outlive the result.
std::string_view xml_local_name(std::string_view qualified_name) {
  const std::size_t colon = qualified_name.rfind(':');
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

// Expects plain text: a value already escaped is escaped again, "&amp;" becoming "&amp;amp;".
std::string xml_encode_value(std::string_view plain) {
  std::string out;
  out.reserve(plain.size());
  for (char c : plain) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// All or nothing: one reference that cannot be resolved returns the whole input as stored, even if
// earlier ones were fine. Output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
std::string xml_decode_value(std::string_view escaped) {
  const std::size_t first = escaped.find('&');
  if (first == std::string_view::npos) return std::string(escaped);
  std::string out(escaped.substr(0, first));
  std::size_t i = first;
  while (i < escaped.size()) {
    const char c = escaped[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t semi = escaped.find(';', i + 1);
    if (semi == std::string_view::npos) return std::string(escaped);
    const std::string_view name = escaped.substr(i + 1, semi - i - 1);
    // Catches a bare "&" followed by a real entity: in "a & b &lt; c" the first ";" found belongs
    // to "&lt;", and the name would be " b &lt".
    if (name.find('&') != std::string_view::npos) return std::string(escaped);
    const auto ch = base::xml::resolve_reference(name);
    if (!ch) return std::string(escaped);
    base::append_utf8(out, *ch);
    i = semi + 1;
  }
  return out;
}

// ---- searches ----

EditorXmlElement* xml_sp_tree(EditorXmlElement& root) {
  auto* c_sld = root.child("cSld");
  return c_sld ? c_sld->child("spTree") : nullptr;
}

const EditorXmlElement* xml_sp_tree(const EditorXmlElement& root) {
  return xml_sp_tree(const_cast<EditorXmlElement&>(root));
}

std::vector<const EditorXmlElement*> xml_collect_cnvpr(const EditorXmlElement& element) {
  std::vector<const EditorXmlElement*> found;
  // Pre-order without recursion: a stack of (element, next child index).
  std::vector<std::pair<const EditorXmlElement*, std::size_t>> stack{{&element, 0}};
  while (!stack.empty()) {
    // References into the top of the stack. The emplace_back below may move the entries, so `next`
    // is advanced before it and neither name is used after it.
    auto& [current, next] = stack.back();
    if (next >= current->children.size()) {
      stack.pop_back();
      continue;
    }
    const auto* child = current->children[next++].element();
    if (!child) continue;
    // Only descendants are tested, never the starting element; a match is still searched for
    // further ones.
    if (xml_local_name(child->name) == "cNvPr") found.push_back(child);
    stack.emplace_back(child, 0);
  }
  return found;
}

EditorXmlElement* xml_find_section_list(EditorXmlElement& element) {
  for (auto& node : element.children) {
    if (auto* e = node.element(); e && xml_local_name(e->name) == "sectionLst") return e;
  }
  // Depth-first from here: a list deep inside the first child is returned before one directly
  // inside the second.
  for (auto& node : element.children) {
    if (auto* e = node.element()) {
      if (auto* found = xml_find_section_list(*e)) return found;
    }
  }
  return nullptr;
}

bool xml_is_shape_tree_member(const EditorXmlNode& node) {
  const auto* e = node.element();
  if (!e) return false;
  const std::string_view local = xml_local_name(e->name);
  return local == "sp" || local == "pic" || local == "grpSp" || local == "cxnSp" || local == "contentPart" ||
         local == "graphicFrame" || local == "AlternateContent";
}

std::string xml_ensure_ns_prefix(EditorXmlElement& root, std::string_view uri, std::string_view preferred) {
  for (const auto& [key, value] : root.attributes) {
    // Stored values are escaped, so they are decoded before the comparison; a URI containing "&"
    // would not match otherwise.
    if (xml_decode_value(value) != uri) continue;
    if (key == "xmlns") return {};
    // Cuts the six characters of "xmlns:", so "xmlns:r" gives "r". The first declaration in
    // attribute order wins when several bind the URI.
    if (key.starts_with("xmlns:")) return key.substr(6);
  }
  root.set_attr(fmt::format("xmlns:{}", preferred), uri);
  return std::string(preferred);
}

}  // namespace pelnor::office

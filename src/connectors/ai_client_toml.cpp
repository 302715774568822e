#include "connectors/ai_client_toml.h"

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "connectors/ai_clients.h"

namespace pelnor::connectors {
namespace {

using Error = std::unexpected<TomlEditError>;

Error parse_failure(const toml::parse_error& e) {
  const auto& at = e.source().begin;
  return Error(TomlEditError{TomlEditError::Kind::parse, std::string(e.description()) + " at line " +
                                                             std::to_string(at.line) + " column " +
                                                             std::to_string(at.column)});
}
Error refused(std::string text) { return Error(TomlEditError{TomlEditError::Kind::refused, std::move(text)}); }
Error unsupported(std::string text) { return Error(TomlEditError{TomlEditError::Kind::unsupported, std::move(text)}); }

std::expected<toml::table, TomlEditError> parse(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return parse_failure(e);
  }
}

// Byte offsets of the text's lines, and positions as the parser gives them (lines from 1,
// columns counted in characters from 1) turned into byte offsets.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }
  size_t count() const { return starts_.size(); }
  // Start of line `line` (from 1); the text's end past the last line.
  size_t start(size_t line) const { return line >= 1 && line <= starts_.size() ? starts_[line - 1] : text_.size(); }
  // The byte after line `line`'s line feed (its whole extent).
  size_t end(size_t line) const { return start(line + 1); }
  size_t offset(const toml::source_position& p) const {
    size_t at = start(p.line);
    for (toml::source_index col = 1; col < p.column && at < text_.size() && text_[at] != '\n'; ++col) {
      at += base::decode_utf8_at(text_, at).length;
    }
    return at;
  }
  std::string_view line_text(size_t line) const {
    const size_t s = start(line);
    size_t e = end(line);
    while (e > s && (text_[e - 1] == '\n' || text_[e - 1] == '\r')) --e;
    return text_.substr(s, e - s);
  }

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

// A `[table]` or `[[array]]` header line and the key path it names.
struct Header {
  size_t line;
  std::vector<std::string> path;
};

// The header's key path, read from the text after its opening bracket(s).
std::optional<std::vector<std::string>> header_path(std::string_view line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] != '[') return std::nullopt;
  ++i;
  if (i < line.size() && line[i] == '[') ++i;
  std::vector<std::string> path;
  auto skip_blank = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  while (true) {
    skip_blank();
    if (i >= line.size()) return std::nullopt;
    std::string key;
    if (line[i] == '"' || line[i] == '\'') {
      // Quoted keys: let the parser decode them (escapes included).
      const char quote = line[i];
      size_t j = i + 1;
      while (j < line.size() && line[j] != quote) j += (quote == '"' && line[j] == '\\') ? 2 : 1;
      if (j >= line.size()) return std::nullopt;
      try {
        const auto t = toml::parse(std::string("k = ") + std::string(line.substr(i, j + 1 - i)));
        const auto* s = t.get("k") ? t.get("k")->as_string() : nullptr;
        if (s == nullptr) return std::nullopt;
        key = s->get();
      } catch (const toml::parse_error&) {
        return std::nullopt;
      }
      i = j + 1;
    } else {
      const size_t start = i;
      while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_' || line[i] == '-')) ++i;
      if (i == start) return std::nullopt;
      key = std::string(line.substr(start, i - start));
    }
    path.push_back(std::move(key));
    skip_blank();
    if (i < line.size() && line[i] == '.') {
      ++i;
      continue;
    }
    if (i < line.size() && line[i] == ']') return path;
    return std::nullopt;
  }
}

// Every header of the document, in text order: the tables and array-of-tables entries whose
// source begins with a bracket (implicit tables, inline tables and tables made by dotted keys
// begin elsewhere or nowhere).
std::vector<Header> collect_headers(const toml::table& doc, const Lines& lines, std::string_view text) {
  std::vector<size_t> candidates;
  auto visit_table = [&](auto&& self, const toml::table& t) -> void {
    for (auto&& [key, node] : t) {
      if (const auto* sub = node.as_table()) {
        if (sub->is_inline()) continue;
        const auto& b = sub->source().begin;
        if (b.line > 0) {
          const size_t at = lines.offset(b);
          if (at < text.size() && text[at] == '[') candidates.push_back(b.line);
        }
        self(self, *sub);
      } else if (const auto* arr = node.as_array()) {
        if (!arr->is_array_of_tables()) continue;
        for (auto&& item : *arr) {
          const auto* sub2 = item.as_table();
          if (sub2 == nullptr || sub2->is_inline()) continue;
          const auto& b = sub2->source().begin;
          if (b.line > 0) {
            const size_t at = lines.offset(b);
            if (at < text.size() && text[at] == '[') candidates.push_back(b.line);
          }
          self(self, *sub2);
        }
      }
    }
  };
  visit_table(visit_table, doc);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<Header> out;
  for (size_t line : candidates) {
    if (auto path = header_path(lines.line_text(line))) out.push_back(Header{line, std::move(*path)});
  }
  return out;
}

bool starts_with_path(const std::vector<std::string>& path, std::initializer_list<std::string_view> prefix) {
  if (path.size() < prefix.size()) return false;
  size_t i = 0;
  for (std::string_view p : prefix) {
    if (path[i++] != p) return false;
  }
  return true;
}

// A header's section: its header line through the line before the next header.
struct Section {
  size_t first_line;
  size_t last_line;  // inclusive
};
Section section_of(const std::vector<Header>& headers, size_t index, const Lines& lines) {
  const size_t next = index + 1 < headers.size() ? headers[index + 1].line : lines.count() + 1;
  return Section{headers[index].line, next - 1};
}

// The last line of a section that holds more than blank space or a comment: comments and blank
// lines in front of the next header belong to that header.
size_t last_content_line(const Section& s, const Lines& lines) {
  for (size_t line = s.last_line; line > s.first_line; --line) {
    const std::string_view t = lines.line_text(line);
    const size_t i = t.find_first_not_of(" \t");
    if (i != std::string_view::npos && t[i] != '#') return line;
  }
  return s.first_line;
}

struct Edit {
  size_t begin, end;  // byte range replaced
  std::string text;
};

std::string apply(std::string_view text, std::vector<Edit> edits) {
  // From the end backwards; at one offset the cut goes before the insertion.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.begin != b.begin ? a.begin > b.begin : a.end > b.end; });
  std::string out(text);
  for (const auto& e : edits) out.replace(e.begin, e.end - e.begin, e.text);
  return out;
}

// Cuts the sections of the headers at or below `prefix` (the table and its sub-tables), each
// from its header through its last content line and the blank lines after it.
void cut_sections(const std::vector<Header>& headers, std::initializer_list<std::string_view> prefix,
                  const Lines& lines, std::vector<Edit>& edits, std::optional<size_t>& first_cut) {
  for (size_t i = 0; i < headers.size(); ++i) {
    if (!starts_with_path(headers[i].path, prefix)) continue;
    const Section s = section_of(headers, i, lines);
    size_t last = last_content_line(s, lines);
    while (last < s.last_line && lines.line_text(last + 1).find_first_not_of(" \t") == std::string_view::npos) ++last;
    edits.push_back(Edit{lines.start(s.first_line), lines.end(last), {}});
    if (!first_cut) first_cut = lines.start(s.first_line);
  }
}

// The key node of `name` in `t` (for its source position).
const toml::key* key_of(const toml::table& t, std::string_view name) {
  for (auto&& [key, node] : t) {
    if (key.str() == name) return &key;
  }
  return nullptr;
}

// Removes a key/value pair written on its own lines: from the key's line through the value's.
void cut_key_value(const toml::table& t, std::string_view name, const Lines& lines, std::vector<Edit>& edits) {
  const toml::key* key = key_of(t, name);
  const toml::node* value = t.get(name);
  edits.push_back(Edit{lines.start(key->source().begin.line), lines.end(value->source().end.line), {}});
}

std::string newline_of(std::string_view text) { return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n"; }

std::string args_text() { return "[\"--mcp\"]"; }

bool entry_is_own(const toml::node* entry) {
  const auto* t = entry != nullptr ? entry->as_table() : nullptr;
  if (t == nullptr) return false;
  const auto* command = t->get("command");
  return command != nullptr && command->is_string() && command_names_product(command->as_string()->get());
}

toml::table hub_entry(std::string_view executable) {
  return toml::table{{"command", std::string(executable)}, {"args", toml::array{"--mcp"}}};
}

std::expected<std::string, TomlEditError> checked(std::string edited, const toml::table& expected) {
  auto reread = parse(edited);
  if (!reread) return unsupported("the edited text does not read back as TOML (" + reread.error().text + ")");
  if (*reread != expected) return unsupported("the edited text would not hold the intended change");
  return edited;
}

}  // namespace

std::string toml_basic_string(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else if (c >= 0x80) {
          const auto d = base::decode_utf8_at(text, i);
          out += d.valid ? std::string(text.substr(i, d.length)) : std::string("\xEF\xBF\xBD");
          i += d.length - 1;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

std::expected<TomlEntryView, TomlEditError> toml_entry_view(std::string_view text) {
  auto doc = parse(text);
  if (!doc) return Error(doc.error());
  TomlEntryView view;
  const auto* servers = doc->get("mcp_servers") ? doc->get("mcp_servers")->as_table() : nullptr;
  const toml::node* entry = servers != nullptr ? servers->get("pelnor") : nullptr;
  if (entry == nullptr) return view;
  view.present = true;
  const auto* t = entry->as_table();
  if (t == nullptr) return view;
  view.is_table = true;
  if (const auto* c = t->get("command"); c != nullptr && c->is_string()) view.command = c->as_string()->get();
  if (const auto* a = t->get("args"); a != nullptr && a->is_array()) {
    const auto& arr = *a->as_array();
    view.args_exactly_mcp = arr.size() == 1 && arr[0].is_string() && arr[0].as_string()->get() == "--mcp";
  }
  return view;
}

std::expected<std::string, TomlEditError> toml_connect(std::string_view text, std::string_view executable) {
  auto parsed = parse(text);
  if (!parsed) return Error(parsed.error());
  const toml::table& doc = *parsed;
  const Lines lines(text);
  const std::vector<Header> headers = collect_headers(doc, lines, text);
  const std::string nl = newline_of(text);
  toml::table expected = doc;

  const toml::node* servers_node = doc.get("mcp_servers");
  if (servers_node != nullptr && (!servers_node->is_table() || servers_node->as_table()->is_inline())) {
    return refused("mcp_servers must be a table.");
  }
  if (servers_node == nullptr) expected.insert("mcp_servers", toml::table{});
  toml::table& expected_servers = *expected.get("mcp_servers")->as_table();
  const toml::table* servers = servers_node != nullptr ? servers_node->as_table() : nullptr;

  std::vector<size_t> server_headers;  // headers of mcp_servers and its sub-tables
  for (size_t i = 0; i < headers.size(); ++i) {
    if (starts_with_path(headers[i].path, {"mcp_servers"})) server_headers.push_back(i);
  }
  if (servers != nullptr && server_headers.empty()) {
    return unsupported("mcp_servers is written with dotted keys, which this editor does not rewrite");
  }
  auto pelnor_header = [&]() -> std::optional<size_t> {
    for (size_t i : server_headers) {
      if (headers[i].path.size() == 2 && headers[i].path[1] == "pelnor") return i;
    }
    return std::nullopt;
  };

  std::vector<Edit> edits;
  std::optional<size_t> first_cut;
  const toml::node* entry = servers != nullptr ? servers->get("pelnor") : nullptr;
  if (entry_is_own(entry)) {
    if (entry->as_table()->is_inline()) {
      cut_key_value(*servers, "pelnor", lines, edits);
    } else if (pelnor_header()) {
      cut_sections(headers, {"mcp_servers", "pelnor"}, lines, edits, first_cut);
    } else {
      return unsupported("pelnor is written with dotted keys, which this editor does not rewrite");
    }
    expected_servers.erase("pelnor");
    entry = nullptr;
  }

  if (entry == nullptr) {
    // After the last line that belongs to mcp_servers (its sections not cut), else where the
    // cut table stood, else at the end of the document.
    std::optional<size_t> at;
    for (auto it = server_headers.rbegin(); it != server_headers.rend(); ++it) {
      if (starts_with_path(headers[*it].path, {"mcp_servers", "pelnor"})) continue;
      at = lines.end(last_content_line(section_of(headers, *it, lines), lines));
      break;
    }
    if (!at) at = first_cut ? *first_cut : text.size();
    std::string block;
    const bool after_content = *at > 0 && base::trim(text.substr(0, *at)).size() > 0;
    if (*at > 0 && text[*at - 1] != '\n') block += nl;  // the last line had no line end
    if (after_content) block += nl;
    block += "[mcp_servers.pelnor]" + nl + "command = " + toml_basic_string(executable) + nl + "args = " + args_text() + nl;
    const bool before_content = *at < text.size() && base::trim(text.substr(*at)).size() > 0;
    const std::string_view rest = text.substr(*at);
    const bool blank_follows = rest.starts_with("\n") || rest.starts_with("\r\n");
    if (before_content && !blank_follows) block += nl;
    if (!after_content && !before_content) {
      edits.clear();
      edits.push_back(Edit{0, text.size(), block});  // a document of blank space only
    } else {
      edits.push_back(Edit{*at, *at, block});
    }
    expected_servers.insert_or_assign("pelnor", hub_entry(executable));
    return checked(apply(text, std::move(edits)), expected);
  }

  const auto* foreign = entry->as_table();
  if (foreign == nullptr || foreign->is_inline()) return refused("pelnor must be a table.");
  const auto header = pelnor_header();
  if (!header) return unsupported("pelnor is written with dotted keys, which this editor does not rewrite");
  std::string added;
  for (std::string_view key : {"command", "args"}) {
    const std::string value = key == "command" ? toml_basic_string(executable) : args_text();
    const toml::node* node = foreign->get(key);
    if (node == nullptr) {
      added += std::string(key) + " = " + value + nl;
      continue;
    }
    const toml::key* k = key_of(*foreign, key);
    const size_t key_line = k->source().begin.line;
    const Section s = section_of(headers, *header, lines);
    if (node->is_table() || key_line < s.first_line || key_line > s.last_line) {
      return unsupported("pelnor's " + std::string(key) + " is written in a form this editor does not rewrite");
    }
    edits.push_back(Edit{lines.offset(node->source().begin), lines.offset(node->source().end), value});
  }
  if (!added.empty()) {
    const size_t header_end = lines.end(headers[*header].line);
    if (header_end == text.size() && (text.empty() || text.back() != '\n')) added = nl + added;
    edits.push_back(Edit{header_end, header_end, added});
  }
  toml::table& expected_entry = *expected_servers.get("pelnor")->as_table();
  expected_entry.insert_or_assign("command", std::string(executable));
  expected_entry.insert_or_assign("args", toml::array{"--mcp"});
  return checked(apply(text, std::move(edits)), expected);
}

std::expected<std::string, TomlEditError> toml_disconnect(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return Error(parsed.error());
  const toml::table& doc = *parsed;
  const auto* servers = doc.get("mcp_servers") ? doc.get("mcp_servers")->as_table() : nullptr;
  if (servers == nullptr || servers->is_inline() || servers->get("pelnor") == nullptr) return std::string(text);
  const Lines lines(text);
  const std::vector<Header> headers = collect_headers(doc, lines, text);
  const toml::node* entry = servers->get("pelnor");
  std::vector<Edit> edits;
  if (entry->is_table() && !entry->as_table()->is_inline()) {
    std::optional<size_t> first_cut;
    cut_sections(headers, {"mcp_servers", "pelnor"}, lines, edits, first_cut);
    if (!first_cut) return unsupported("pelnor is written with dotted keys, which this editor does not rewrite");
  } else {
    cut_key_value(*servers, "pelnor", lines, edits);
  }
  toml::table expected = doc;
  expected.get("mcp_servers")->as_table()->erase("pelnor");
  return checked(apply(text, std::move(edits)), expected);
}

namespace {

base::json::Json toml_to_json(const toml::node& node) {
  using base::json::Json;
  if (auto* t = node.as_table()) {
    Json out = Json::object();
    for (const auto& [key, value] : *t) out[std::string(key.str())] = toml_to_json(value);
    return out;
  }
  if (auto* a = node.as_array()) {
    Json out = Json::array();
    for (const auto& value : *a) out.push_back(toml_to_json(value));
    return out;
  }
  if (auto* v = node.as_string()) return Json(v->get());
  if (auto* v = node.as_integer()) return Json(v->get());
  if (auto* v = node.as_floating_point()) return Json(v->get());
  if (auto* v = node.as_boolean()) return Json(v->get());
  std::ostringstream text;
  if (auto* v = node.as_date()) text << *v;
  if (auto* v = node.as_time()) text << *v;
  if (auto* v = node.as_date_time()) text << *v;
  return Json(text.str());
}

}  // namespace

std::optional<std::vector<std::pair<std::string, base::json::Json>>> toml_mcp_servers(std::string_view text) {
  auto doc = parse(text);
  if (!doc) return std::nullopt;
  const toml::node* servers = doc->get("mcp_servers");
  if (servers == nullptr || !servers->is_table()) return std::nullopt;
  struct Found {
    toml::source_position at;
    std::string name;
    base::json::Json value;
  };
  std::vector<Found> found;
  for (const auto& [key, value] : *servers->as_table())
    found.push_back({key.source().begin, std::string(key.str()), toml_to_json(value)});
  std::ranges::stable_sort(found, [](const Found& a, const Found& b) {
    return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
  });
  std::vector<std::pair<std::string, base::json::Json>> out;
  for (auto& f : found) out.emplace_back(std::move(f.name), std::move(f.value));
  return out;
}

}  // namespace pelnor::connectors

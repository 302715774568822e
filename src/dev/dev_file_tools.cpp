#include "dev/dev_file_tools.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include <re2/re2.h>

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "base/json_member.h"
#include "dev/dev_args.h"

namespace pelnor::dev {

namespace {

namespace fs = std::filesystem;
using base::json::Json;

using base::json::member;

// A whole number of at least 1 under `key`, or nothing.
std::optional<std::uint64_t> positive_integer(const Json& args, std::string_view key) {
  const Json* v = member(args, key);
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto n = v->get<std::uint64_t>();
    return n >= 1 ? std::optional(n) : std::nullopt;
  }
  const auto n = v->get<std::int64_t>();
  return n >= 1 ? std::optional(static_cast<std::uint64_t>(n)) : std::nullopt;
}

std::string display(const fs::path& path) { return base::path_text(path); }

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

// The children of a folder sorted by name, without following links.
std::vector<fs::directory_entry> sorted_children(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::directory_entry> children;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    children.push_back(*it);
  }
  std::ranges::sort(children, {}, [](const fs::directory_entry& e) { return e.path().filename().string(); });
  return children;
}

bool is_real_folder(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.symlink_status(ec).type() == fs::file_type::directory;
}

struct Listing {
  std::vector<std::string> lines;
  std::size_t left_out = 0;
};

void list_into(const fs::path& folder, int level, int depth, Listing& out) {
  std::error_code ec;
  for (const fs::directory_entry& entry : sorted_children(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const bool is_folder = is_real_folder(entry);
    if (is_folder && dev_tool_skipped_folder(name)) continue;
    if (out.lines.size() >= kListDirMaxEntries) {
      ++out.left_out;
      continue;
    }
    const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
    if (is_folder) {
      out.lines.push_back(indent + name + "/");
      if (level + 1 < depth) list_into(entry.path(), level + 1, depth, out);
    } else {
      std::error_code size_ec;
      const auto size = entry.is_regular_file(size_ec) ? entry.file_size(size_ec) : 0;
      out.lines.push_back(indent + name + " (" + std::to_string(size_ec ? 0 : size) + " bytes)");
    }
  }
}

base::Result<std::string> read_text(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return base::fail(display(file) + " is not a file.");
  const auto size = fs::file_size(file, ec);
  if (ec) return base::fail(display(file) + ": " + ec.message());
  if (size > kTextFileMaxBytes) {
    return base::fail(display(file) + " is larger than " + std::to_string(kTextFileMaxBytes >> 20) + " MiB.");
  }
  return base::read_file(file, kTextFileMaxBytes);
}

bool looks_like_text(std::string_view bytes) {
  return bytes.substr(0, kTextProbeBytes).find('\0') == std::string_view::npos;
}

// The lines of a text, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

struct Search {
  const RE2& pattern;
  std::optional<std::string> glob;
  fs::path root;
  std::vector<std::string> matches;
  bool full = false;
};

void search_file(const fs::path& file, Search& s) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > kTextFileMaxBytes) return;
  auto bytes = base::read_file(file, kTextFileMaxBytes);
  if (!bytes || !looks_like_text(*bytes)) return;
  const std::string text = base::utf8_lossy(*bytes);
  const std::string relative = file.lexically_relative(s.root).generic_string();
  std::size_t number = 0;
  for (std::string_view line : split_lines(text)) {
    ++number;
    if (!RE2::PartialMatch(line, s.pattern)) continue;
    if (s.matches.size() >= kSearchMaxMatches) {
      s.full = true;
      return;
    }
    s.matches.push_back(relative + ":" + std::to_string(number) + ": " + std::string(line));
  }
}

void search_folder(const fs::path& folder, Search& s) {
  std::error_code ec;
  for (const fs::directory_entry& entry : sorted_children(folder, ec)) {
    if (s.full) return;
    const std::string name = entry.path().filename().string();
    std::error_code type_ec;
    const fs::file_type type = entry.symlink_status(type_ec).type();
    if (type == fs::file_type::directory) {
      if (!dev_tool_skipped_folder(name)) search_folder(entry.path(), s);
    } else if (type == fs::file_type::regular) {
      if (s.glob && ::fnmatch(s.glob->c_str(), name.c_str(), 0) != 0) continue;
      search_file(entry.path(), s);
    }
  }
}

}  // namespace

bool dev_tool_skipped_folder(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kSkipped = {".git", "node_modules", "target", "dist", "build"};
  return std::ranges::find(kSkipped, name) != kSkipped.end();
}

base::Result<std::string> dev_list_dir(const fs::path& folder, const Json& args) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return base::fail(display(folder) + " is not a folder.");
  const auto depth = positive_integer(args, "depth").value_or(2);
  Listing listing;
  list_into(folder, 0, static_cast<int>(std::min<std::uint64_t>(depth, 6)), listing);
  if (listing.lines.empty()) return std::string("(empty folder)");
  std::string out = join_lines(listing.lines);
  if (listing.left_out > 0) {
    out += "\n… " + std::to_string(listing.left_out) + " more entries not listed; list a subfolder or a smaller depth.";
  }
  return out;
}

base::Result<std::string> dev_read_file(const fs::path& file, const Json& args) {
  const std::string bytes = BASE_TRY(read_text(file));
  if (!looks_like_text(bytes)) return base::fail(display(file) + " is not a text file.");
  const std::string text = base::utf8_lossy(bytes);
  const std::vector<std::string_view> lines = split_lines(text);
  const std::uint64_t from = positive_integer(args, "from").value_or(1);
  const std::uint64_t to = std::min<std::uint64_t>(positive_integer(args, "to").value_or(lines.size()), lines.size());
  if (from > lines.size()) return "(the file has " + std::to_string(lines.size()) + " lines)";
  std::string out;
  std::uint64_t n = from;
  for (; n <= to && n - from < kReadFileMaxLines; ++n) {
    if (!out.empty()) out += '\n';
    out += std::to_string(n) + "| " + std::string(lines[n - 1]);
  }
  if (n <= to) out += "\n… cut after " + std::to_string(kReadFileMaxLines) + " lines; continue with from " + std::to_string(n) + ".";
  return out;
}

base::Result<std::string> dev_search_files(const fs::path& folder, const Json& args) {
  const std::string pattern_text = BASE_TRY(dev_arg_str(args, "pattern"));
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return base::fail(display(folder) + " is not a folder.");
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 pattern(pattern_text, options);
  if (!pattern.ok()) return base::fail("pattern: " + pattern.error());
  Search search{pattern, dev_arg_opt_str(args, "glob"), folder, {}, false};
  search_folder(folder, search);
  if (search.matches.empty()) return std::string("No matches.");
  std::string out = join_lines(search.matches);
  if (search.full) out += "\n… stopped at " + std::to_string(kSearchMaxMatches) + " matches; narrow the pattern, folder or glob.";
  return out;
}

namespace {

// Replaces (or creates) a file; one Hub may not replace (read-only, immutable, another user's in a
// shared folder) is left as it is, as an editor refuses to save over it.
base::Status replace_file(const fs::path& file, std::string_view content, base::WriteOptions options) {
  base::WriteReport report;
  options.refuse_protected = true;
  options.report = &report;
  auto written = base::write_file_atomic(file, content, options);
  if (!written && report.refused) return base::fail(*report.refused + "; nothing was written.");
  return written;
}

}  // namespace

base::Result<std::string> dev_write_file(const fs::path& file, const Json& args) {
  const std::string content = BASE_TRY(dev_arg_str(args, "content"));
  std::error_code ec;
  if (fs::is_directory(file, ec)) return base::fail(display(file) + " is a folder.");
  BASE_TRY_VOID(replace_file(file, content, {.create_parents = true}));
  return "Wrote " + std::to_string(content.size()) + " bytes to " + display(file) + ".";
}

base::Result<std::string> dev_edit_file(const fs::path& file, const Json& args) {
  const std::string old_text = BASE_TRY(dev_arg_str(args, "old"));
  const std::string new_text = BASE_TRY(dev_arg_str(args, "new"));
  const Json* all_member = member(args, "all");
  const bool all = all_member != nullptr && all_member->is_boolean() && all_member->get<bool>();
  if (old_text.empty()) return base::fail("old must not be empty.");
  std::string text = BASE_TRY(read_text(file));
  std::vector<std::size_t> at;
  for (std::size_t pos = text.find(old_text); pos != std::string::npos; pos = text.find(old_text, pos + old_text.size())) {
    at.push_back(pos);
  }
  if (at.empty()) return base::fail("`old` was not found in " + display(file) + ".");
  if (at.size() > 1 && !all) {
    return base::fail("`old` occurs " + std::to_string(at.size()) + " times in " + display(file) +
                      "; include surrounding lines to make it unique, or pass all: true.");
  }
  std::string out;
  out.reserve(text.size() + at.size() * new_text.size());
  std::size_t last = 0;
  for (std::size_t pos : at) {
    out.append(text, last, pos - last);
    out += new_text;
    last = pos + old_text.size();
  }
  out.append(text, last);
  BASE_TRY_VOID(replace_file(file, out, {.follow_link = false}));
  return "Replaced " + std::to_string(at.size()) + (at.size() == 1 ? " occurrence in " : " occurrences in ") +
         display(file) + ".";
}

}  // namespace pelnor::dev

/*
 * Moves file bytes between a page and a project folder. On the way in, the headers give the
 * project and a raw file name, the name is reduced to one plain component, and the bytes go into a
 * new file under a number that is still free. On the way out, the asked path is resolved to its
 * real location first and only then compared with the project folder. Both directions find the
 * folder through workspace_root, so an unknown project ends the call before any file is touched.
 */
#include "projects/attachments.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/fs.h"
#include "base/text.h"
#include "projects/project_create.h"
#include "projects/workspaces.h"

namespace pelnor::projects {
namespace fs = std::filesystem;
using base::json::Json;

namespace {


// Links are followed, so a link whose target is missing counts as a free name here.
bool something_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

// "<stem> (n)<ext>" for n >= 2, the name itself for n = 1.
std::string numbered_name(std::string_view name, uint64_t n) {
  if (n < 2) return std::string(name);
  const auto dot = name.rfind('.');
  // A dot at the very start is part of the stem, not an extension: for n = 2, "a.tar.gz" becomes
  // "a.tar (2).gz" and ".env" becomes ".env (2)".
  const bool split = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = split ? name.substr(0, dot) : name;
  const std::string_view ext = split ? name.substr(dot) : std::string_view();
  return fmt::format("{} ({}){}", stem, n, ext);
}

}  // namespace

std::optional<std::string> command_header_text(const std::map<std::string, std::string>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (!base::equals_ignore_ascii_case(key, name)) continue;
    for (const char c : value) {
      // Bytes from 0x80 up are refused whether char is signed (they are below 0x20) or unsigned
      // (above 0x7E). Other text has to arrive percent-encoded.
      if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    }
    std::string decoded = base::percent_decode_lossy(value);
    if (decoded.empty()) return std::nullopt;
    return decoded;
  }
  return std::nullopt;
}

std::string attachment_name_sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  base::for_each_scalar(base::utf8_lossy(text), [&](char32_t c) {
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    const bool reserved = c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
                          c == '?' || c == '*';
    if (control || reserved) {
      out += '_';
    } else {
      base::append_utf8(out, c);
    }
  });
  return out;
}

std::string attachment_safe_name(std::string_view file_name) {
  // The last component, "/" and "\" both separating; "." components and trailing separators
  // do not count, and a final ".." leaves nothing.
  std::string_view last;
  std::size_t start = 0;
  // Runs one step past the end so that the last component is closed like the others: "a/b\c.txt/"
  // gives "c.txt", the empty part after the final slash being passed over.
  for (std::size_t i = 0; i <= file_name.size(); ++i) {
    if (i < file_name.size() && file_name[i] != '/' && file_name[i] != '\\') continue;
    const std::string_view part = file_name.substr(start, i - start);
    start = i + 1;
    if (!part.empty() && part != ".") last = part;
  }
  if (last == "..") last = {};
  const std::string cleaned = attachment_name_sanitize(last);
  // Trimming comes before the dots are removed, so " .env" loses its space first and ends as
  // "env". The view points into `cleaned`, which has to outlive it.
  std::string_view name = base::trim(cleaned);
  while (name.starts_with('.')) name.remove_prefix(1);
  return name.empty() ? std::string("attachment") : std::string(name);
}

// The path is free only at the moment of the look. A caller that writes there needs a create that
// fails on an existing file, as add_workspace_attachment does with its own loop.
fs::path attachment_unique_path(const fs::path& folder, std::string_view name) {
  for (uint64_t n = 1;; ++n) {
    fs::path candidate = folder / numbered_name(name, n);
    if (!something_at(candidate)) return candidate;
  }
}

base::Result<Json> add_workspace_attachment(const platform::InvokeBody& body,
                                            const std::map<std::string, std::string>& headers, WorkspaceStore& store) {
  const auto* bytes = std::get_if<platform::Bytes>(&body);
  if (!bytes) return base::fail("expected the file bytes as the request body");
  // Exactly 26214400 bytes still pass; the shift by 20 turns the limit into the 25 of the message.
  if (bytes->size() > kAttachmentMaxBytes) {
    return base::fail(fmt::format("Attachments can be at most {} MB.", kAttachmentMaxBytes >> 20));
  }
  const auto workspace_id = command_header_text(headers, "x-workspace-id");
  if (!workspace_id) return base::fail("missing x-workspace-id");
  const auto file_name = command_header_text(headers, "x-file-name");
  if (!file_name) return base::fail("missing x-file-name");
  const std::string name = attachment_safe_name(*file_name);
  const fs::path stored = BASE_TRY(workspace_root(*workspace_id, store));

  const auto could_not_create = [](const NewFileError& e) {
    return base::fail(fmt::format("Could not create {}: {}", base::path_text(e.at), e.reason));
  };
  // The folder is made and the answer's relative path is worked out against this one resolved
  // root, so "path" comes out as "Attachments/<name>" even when the stored root runs through a
  // link.
  const auto root = project_folder_canonical(stored);
  if (!root) return could_not_create(root.error());
  const fs::path folder = *root / "Attachments";
  if (auto made = make_folder_within(folder, &*root); !made) return could_not_create(made.error());

  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The free name is looked for, then taken with a create that fails when something got there
  // first; such a name is passed over, so two uploads at once never share a file.
  for (uint64_t n = 1;; ++n) {
    const fs::path candidate = folder / numbered_name(name, n);
    if (something_at(candidate)) continue;
    auto written = write_new_file(candidate, data, &*root);
    if (written) {
      return Json{{"file_path", base::path_text(candidate)}, {"path", base::path_text(candidate.lexically_relative(*root))}};
    }
    const NewFileError& e = written.error();
    // Another upload took the name between the look and the create, so the next number is tried.
    // Other faults end the loop, or it would run on without end.
    if (e.fault == NewFileFault::Exists) continue;
    if (e.fault == NewFileFault::Write) {
      return base::fail(fmt::format("Could not write {}: {}", base::path_text(e.at), e.reason));
    }
    return could_not_create(e);
  }
}

base::Result<std::string> read_workspace_attachment(std::string_view workspace_id, std::string_view path,
                                                    WorkspaceStore& store) {
  const fs::path stored = BASE_TRY(workspace_root(workspace_id, store));
  const fs::path given{std::string(path)};
  std::error_code ec;
  // Resolving links and ".." before the comparison means that "sub/../../x" or a link leading out
  // of the project is judged by where it really ends. This also fails for a missing file, hence
  // the message.
  const fs::path file = fs::canonical(given.is_absolute() ? given : stored / given, ec);
  if (ec) return base::fail(fmt::format("{} is no longer in the workspace.", path));
  // The root has to be resolved like the file: if /p is a link to /data/p, the file resolves to
  // /data/p/a.txt and would not be found within /p.
  fs::path root = fs::canonical(stored, ec);
  if (ec) root = stored;
  if (!base::path_is_within(root, file) || !fs::is_regular_file(file, ec)) {
    return base::fail(fmt::format("{} is outside the workspace.", path));
  }
  auto bytes = base::read_file_bounded(file, kAttachmentReadMaxBytes);
  if (bytes) return std::move(*bytes);
  // Error 0 stands for the size limit; other values are read errors with a text of their own. The
  // 256 in the message has to follow kAttachmentReadMaxBytes.
  if (bytes.error() == 0) return base::fail(fmt::format("{} is larger than 256 MB.", path));
  return base::fail(fmt::format("Could not read {}: {}", path, base::file_read_error_text(bytes.error())));
}

}  // namespace pelnor::projects

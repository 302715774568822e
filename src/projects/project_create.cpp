/*
 * Turns what a page or tool names into a new file on disk. A page command checks the text against
 * the stored project root, moves the relative part onto the canonical root, and keeps that part
 * for messages and for its answer. The file's folder then passes through make_folder_within, after
 * which a presentation goes to the template code and the other kinds go to write_new_file, which
 * checks the opened folder again. Failures travel as NewFileError until new_file_message words
 * them, with the caller's own text for a folder that leads out.
 */
#include "projects/project_create.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/fs.h"
#include "base/text.h"
#include "documents/blank_files.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"
#include "templates/office_file_templates.h"
#include "templates/pptx_template_resolve.h"
#include "templates/template_store.h"

namespace pelnor::projects {
namespace fs = std::filesystem;
using base::json::Json;

namespace {

// New presentations join Recent files.
void add_to_recent_presentations(const std::string& file_path) { recent_presentations_touch(file_path); }

// The reason an Outside error carries; new_file_message shows it only when the caller gives no
// text of its own.
constexpr std::string_view kLeadsOutside = "it leads outside the workspace";



// Where an open folder really is, links resolved.
std::optional<fs::path> opened_folder_path(int fd, const fs::path& fallback) {
  std::error_code ec;
  // The link in /proc names the folder the descriptor holds, even when the path has since been
  // pointed elsewhere. Only when it cannot be read is the path itself resolved again.
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (!ec) return real;
  real = fs::canonical(fallback, ec);
  if (ec) return std::nullopt;
  return real;
}

// The extension of a file name: none without a dot or when the only dot is the first
// character; "file." has an empty one.
std::optional<std::string_view> name_extension(std::string_view name) {
  // The last dot counts: "gdp.v2.xlsx" gives "xlsx", while ".xlsx" has no extension. The result
  // points into `name`, so the caller keeps that text alive while using it.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

// Serves both for text that is no usable path and as the `outside` text, so a page reads the same
// sentence when a link in the project leads out.
std::string give_path_text(std::string_view given, std::string_view extension) {
  return fmt::format("{}: give a path inside the workspace, like \"Models/gdp.{}\".", given, extension);
}

// The common text of a failed creation; `outside` is the caller's text for a folder that leads
// out of the project.
std::string new_file_message(const NewFileError& e, std::string_view outside) {
  switch (e.fault) {
    case NewFileFault::Exists:
      return fmt::format("{} already exists.", base::path_text(e.at));
    case NewFileFault::Outside:
      return outside.empty() ? fmt::format("Could not create {}: {}", base::path_text(e.at), e.reason) : std::string(outside);
    case NewFileFault::Folder:
      return fmt::format("Could not create {}: {}", base::path_text(e.at), e.reason);
    case NewFileFault::Write:
      return fmt::format("Could not write {}: {}", base::path_text(e.at), e.reason);
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return e.reason;
}

// Links are followed, so a link whose target is missing counts as nothing there. This is an early
// look for a clear message; write_new_file still reports Exists when the name is taken later.
bool project_create_something_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

// The presentation, Word document or workbook at `path` (steps after the path is chosen):
// refuses an existing file, makes the folder (confined to `root` when given), then writes.
base::Result<Json> create_office_file(const platform::AppHandle& app, const fs::path& path,
                                      const std::optional<std::string>& template_text, const fs::path* root,
                                      std::string_view outside) {
  const std::string display = base::path_text(path);
  // Asked before the folder is made, so refusing an existing file leaves no new folders behind.
  if (project_create_something_at(path)) return base::fail(display + " already exists.");
  // The name outlives the extension read from it.
  const std::string name = path.filename().native();
  const auto ext = name_extension(name);
  // "Report.PPTX" gives "pptx". An extension that is not valid UTF-8 gives an empty kind, which
  // ends in the refusal below.
  const std::string kind = ext && base::is_valid_utf8(*ext) ? base::ascii_lower(*ext) : std::string();
  if (auto made = make_folder_within(path.parent_path(), root); !made) {
    return base::fail(new_file_message(made.error(), outside));
  }
  if (kind == "pptx") {
    // The writer's answer is passed on as it is. Only this branch hands over the Recent-files
    // callback; Word documents and workbooks are not recorded here.
    return templates::pptx_template_resolve(app, chosen_template(template_text, false), display, false,
                                             add_to_recent_presentations);
  }
  if (kind != "docx" && kind != "xlsx") return base::fail("create_file makes a .pptx, .docx or .xlsx file.");
  // The content is ready before the file is created, so a failure to build it leaves no empty
  // file.
  const std::string bytes = BASE_TRY(kind == "docx" ? documents::blank_docx() : documents::blank_xlsx());
  if (auto written = write_new_file(path, bytes, root); !written) {
    return base::fail(new_file_message(written.error(), outside));
  }
  return Json{{"file_path", display}};
}

// The project folder (canonical, made when missing) and the new file's place in it.
struct NewFilePlace {
  fs::path root;      // canonical
  fs::path relative;  // as the page named it, extension added
  fs::path full;      // root / relative
};

base::Result<NewFilePlace> new_file_place(std::string_view workspace_id, std::string_view path_text_given,
                                          std::string_view extension, WorkspaceStore& store) {
  const fs::path stored = BASE_TRY(workspace_root(workspace_id, store));
  // The text is checked before the project folder is made, so a refused path creates nothing.
  const fs::path checked = BASE_TRY(new_file_path_check(stored, path_text_given, extension));
  // Carries the place from the stored root to the canonical one. If the stored root /home/me/link
  // leads to /data/p, "Models/gdp" becomes the relative Models/gdp.xlsx and the full
  // /data/p/Models/gdp.xlsx.
  const fs::path relative = checked.lexically_relative(stored);
  auto root = project_folder_canonical(stored);
  if (!root) return base::fail(new_file_message(root.error(), {}));
  return NewFilePlace{*root, relative, *root / relative};
}

}  // namespace

std::expected<fs::path, NewFileError> project_folder_canonical(const fs::path& root) {
  std::error_code ec;
  // Must come first, as fs::canonical fails on a path that does not exist. A folder already there
  // is no error.
  fs::create_directories(root, ec);
  if (ec) return std::unexpected(NewFileError{NewFileFault::Folder, root, ec.message()});
  fs::path canonical = fs::canonical(root, ec);
  if (ec) return std::unexpected(NewFileError{NewFileFault::Folder, root, ec.message()});
  return canonical;
}

// A null `root` means no confinement, as for the absolute paths of create_file. Otherwise `root`
// must be canonical, because resolved paths are compared with it.
std::expected<void, NewFileError> make_folder_within(const fs::path& folder, const fs::path* root) {
  const auto outside = [&] { return std::unexpected(NewFileError{NewFileFault::Outside, folder, std::string(kLeadsOutside)}); };
  // Nothing is made through a link that leads out.
  if (root && !base::resolve_within(*root, folder)) return outside();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(NewFileError{NewFileFault::Folder, folder, ec.message()});
  // The first check saw only what existed then; this one resolves the finished folder, which
  // catches a link that appeared while the folders were being made.
  if (root) {
    const fs::path real = fs::canonical(folder, ec);
    if (ec) return std::unexpected(NewFileError{NewFileFault::Folder, folder, ec.message()});
    if (!base::path_is_within(*root, real)) return outside();
  }
  return {};
}

std::expected<void, NewFileError> write_new_file(const fs::path& path, std::string_view bytes, const fs::path* root) {
  const fs::path folder = path.parent_path();
  if (auto made = make_folder_within(folder, root); !made) return made;
  // The file is created relative to this descriptor, so once the folder is checked, swapping a
  // part of the path cannot move the new file.
  base::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::unexpected(NewFileError{NewFileFault::Folder, folder, base::errno_text(errno)});
  if (root) {
    const auto real = opened_folder_path(dir.get(), folder);
    // A folder whose real place cannot be found is refused like one that leads out.
    if (!real || !base::path_is_within(*root, *real)) {
      return std::unexpected(NewFileError{NewFileFault::Outside, folder, std::string(kLeadsOutside)});
    }
  }
  if (auto created = base::create_new_file(dir.get(), path.filename().string(), bytes, 0666); !created) {
    const int e = created.error();
    // Only EEXIST means that the name is taken; any other error is a Write fault, even when the
    // file was never created.
    return std::unexpected(NewFileError{e == EEXIST ? NewFileFault::Exists : NewFileFault::Write, path, base::errno_text(e)});
  }
  return {};
}

base::Result<fs::path> new_file_path_check(const fs::path& project_folder, std::string_view path_text_given,
                                           std::string_view extension) {
  // Example for "xlsx": " Models\gdp " is trimmed and split into "Models" and "gdp", and gives
  // <project>/Models/gdp.xlsx. Messages quote the text untrimmed, as it was given.
  const std::string_view text = base::trim(path_text_given);
  const auto refuse = [&] { return base::fail(give_path_text(path_text_given, extension)); };
  if (text.empty() || text.front() == '/' || text.front() == '\\') return refuse();
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Refuses "C:\gdp" and also "C:gdp", which Linux would take as plain names.
  if (text.size() >= 2 && is_letter(text[0]) && text[1] == ':') return refuse();

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end, so the last part is closed without a separator after it.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '/' && text[i] != '\\') continue;
    const std::string_view part = text.substr(start, i - start);
    start = i + 1;
    // Doubled and trailing separators are dropped: "Models//gdp/" gives the same two parts as
    // "Models/gdp".
    if (part.empty()) continue;
    if (part == "." || part == "..") return refuse();
    parts.push_back(part);
  }
  // parts.back() below needs at least one part.
  if (parts.empty()) return refuse();

  fs::path full = project_folder;
  // No part holds a separator, so each is appended; an absolute one would replace the path built
  // so far.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) full /= std::string(parts[i]);
  std::string name(parts.back());
  auto ext = name_extension(name);
  // For "xlsx", "gdp" becomes "gdp.xlsx" and "gdp.XLSX" stays as typed. Any other extension is
  // refused, not extended: "v1.2" counts as a ".2" file, and "gdp." has an empty extension.
  if (!ext) {
    name += '.';
    name += extension;
  } else if (!base::equals_ignore_ascii_case(*ext, extension)) {
    return base::fail(fmt::format("{}: must be a .{} file.", path_text_given, extension));
  }
  return full / name;
}

std::optional<std::string> chosen_template(const std::optional<std::string>& text, bool exact) {
  if (!text) return std::nullopt;
  // With `exact`, " Blank " is an id like any other and is returned with its spaces; without it,
  // the same text means the built-in blank.
  if (exact) {
    if (text->empty() || *text == "blank") return std::nullopt;
    return text;
  }
  const std::string_view trimmed = base::trim(*text);
  if (trimmed.empty() || base::equals_ignore_ascii_case(trimmed, "blank")) return std::nullopt;
  return std::string(trimmed);
}

std::string markdown_new_text(const fs::path& path) {
  const std::string name = base::path_text(path.filename());
  const auto ext = name_extension(name);
  // The 1 is the dot: "notes.v2.md" has 11 bytes, less 2 and 1 leaves the 8 of "notes.v2". A name
  // without an extension is used whole.
  const std::string_view stem = ext ? std::string_view(name).substr(0, name.size() - ext->size() - 1) : name;
  return fmt::format("# {}\n\n", stem);
}

base::Status markdown_file_create(const fs::path& path, const fs::path* root) {
  if (auto written = write_new_file(path, markdown_new_text(path), root); !written) {
    const NewFileError& e = written.error();
    // A file already there is refused like any other failure to create it.
    if (e.fault == NewFileFault::Exists) return base::fail(fmt::format("Could not create {}: {}", base::path_text(e.at), e.reason));
    // No `outside` text is given, so a folder that leads out reads "Could not create ...". A
    // caller that wants its own wording makes the folder first.
    return base::fail(new_file_message(e, {}));
  }
  return {};
}

base::Result<Json> project_create_file(const platform::AppHandle& app, std::string_view file_path,
                                       const std::optional<std::string>& template_text) {
  const fs::path path{std::string(file_path)};
  // A relative path would depend on the working directory of the process.
  if (!path.is_absolute())
    return base::fail(fmt::format("file_path must be absolute; got {}.", base::escape_control_chars(file_path)));
  return create_office_file(app, path, template_text, nullptr, {});
}

base::Result<Json> create_workspace_file(const platform::AppHandle& app, std::string_view workspace_id,
                                         std::string_view kind, std::string_view name,
                                         const std::optional<std::string>& template_id, WorkspaceStore& store) {
  const fs::path stored = BASE_TRY(workspace_root(workspace_id, store));
  if (kind != "pptx" && kind != "xlsx" && kind != "docx" && kind != "md") {
    return base::fail("kind is pptx, xlsx, docx or md.");
  }
  const fs::path checked = BASE_TRY(new_file_path_check(stored, name, kind));
  const fs::path relative = checked.lexically_relative(stored);
  // Comes before the project folder is made, and names the file by its relative path only.
  if (project_create_something_at(checked)) return base::fail(base::path_text(relative) + " already exists in this workspace.");
  auto root = project_folder_canonical(stored);
  if (!root) return base::fail(new_file_message(root.error(), {}));
  const fs::path target = *root / relative;
  const std::string outside = give_path_text(name, kind);
  // Ids are compared exactly, unlike the free template text of create_workspace_presentation.
  const auto template_id_used = chosen_template(template_id, true);

  if (kind == "md") {
    // markdown_file_create makes the folder too; doing it here first lets a folder that leads out
    // be reported with this command's text.
    if (auto made = make_folder_within(target.parent_path(), &*root); !made) {
      return base::fail(new_file_message(made.error(), outside));
    }
    BASE_TRY_VOID(markdown_file_create(target, &*root));
  } else if (kind == "pptx") {
    std::optional<std::string> template_name;
    // create_office_file takes a template by name, so the id is looked up first; an unknown one
    // fails before the file's folder is made.
    if (template_id_used) template_name = BASE_TRY(templates::pptx_template_find(app, *template_id_used)).name;
    // The writer's answer is dropped, since this command answers with the relative path alone.
    BASE_TRY(create_office_file(app, target, template_name, &*root, outside));
  } else if (!template_id_used) {
    BASE_TRY(create_office_file(app, target, std::nullopt, &*root, outside));
  } else {
    // Read in full before the target is created, so a template that cannot be copied leaves no
    // file.
    const std::string bytes = BASE_TRY(templates::office_file_template_copy(app, kind, *template_id_used));
    if (auto written = write_new_file(target, bytes, &*root); !written) {
      return base::fail(new_file_message(written.error(), outside));
    }
  }
  return Json{{"path", base::path_text(relative)}};
}

base::Result<Json> create_workspace_spreadsheet(const platform::AppHandle& app, std::string_view workspace_id,
                                                std::string_view path, WorkspaceStore& store) {
  const NewFilePlace place = BASE_TRY(new_file_place(workspace_id, path, "xlsx", store));
  // The path check has made sure the extension is xlsx in some letter case, so this takes the
  // workbook branch.
  BASE_TRY(create_office_file(app, place.full, std::nullopt, &place.root, give_path_text(path, "xlsx")));
  return Json{{"path", base::path_text(place.relative)}};
}

base::Result<Json> create_workspace_presentation(const platform::AppHandle& app, std::string_view workspace_id,
                                                 std::string_view path, const std::optional<std::string>& template_text,
                                                 WorkspaceStore& store) {
  const NewFilePlace place = BASE_TRY(new_file_place(workspace_id, path, "pptx", store));
  // This command calls the template code itself instead of going through create_office_file, so it
  // has to confine and make the folder here.
  if (auto made = make_folder_within(place.full.parent_path(), &place.root); !made) {
    return base::fail(new_file_message(made.error(), give_path_text(path, "pptx")));
  }
  const Json answer = BASE_TRY(templates::pptx_template_resolve(app, chosen_template(template_text, false),
                                                                base::path_text(place.full), false,
                                                                add_to_recent_presentations));
  // A key the writer left out becomes null, so the page finds both "slides" and "template" in each
  // answer.
  const auto member = [&](const char* key) { return answer.contains(key) ? answer[key] : Json(nullptr); };
  return Json{{"path", base::path_text(place.relative)}, {"slides", member("slides")}, {"template", member("template")}};
}

}  // namespace pelnor::projects

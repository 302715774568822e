/*
 * Works out where new project folders go and stores the user's choice. Reads pass through
 * hub_prefs_read, which turns any failure into no choice, and projects_folder_effective then falls
 * back to Documents in the home folder. projects_folder_set makes the chosen folder, keeps aside
 * preferences it cannot parse, writes the new file and answers from a fresh read. The choice is
 * not held in memory, so a call sees what the file holds at that moment.
 */
#include "projects/projects_folder.h"

#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/text.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

namespace json = base::json;

namespace {
// 1 MiB, the limit for both reads of the preferences.
constexpr std::uint64_t kMaxPrefsBytes = 1 << 20;

struct Prefs {
  std::optional<std::string> projects_folder;
};

base::Result<Prefs> json_read(json::Source& in, json::Tag<Prefs>) {
  static const auto record = json::Record<Prefs>("Prefs").optional("projects_folder", &Prefs::projects_folder);
  return record.read(in);
}

// The system's text alone, without the path the base helpers put in front.
std::string system_text(const std::string& message) {
  // Cuts after the last ": ", so "/x/y: Permission denied" gives "Permission denied"; a message
  // without it comes back whole.
  const auto colon = message.rfind(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}
}  // namespace

std::optional<std::string> hub_prefs_read() {
  auto dir = app::app_data_dir();
  if (!dir) return std::nullopt;
  auto text = base::read_file(*dir / "hub-prefs.json", kMaxPrefsBytes);
  if (!text) return std::nullopt;
  auto prefs = json::read_text<Prefs>(*text);
  if (!prefs) return std::nullopt;
  return prefs->projects_folder;
}

base::Result<std::filesystem::path> projects_folder_effective() {
  if (auto chosen = hub_prefs_read()) return std::filesystem::path(*chosen);
  auto home = app::user_home_dir();
  if (!home) return base::fail("Hub could not find your home folder; choose a folder instead.");
  return *home / "Documents";
}

std::string folder_name_sanitize(std::string_view text) {
  std::string out;
  base::for_each_scalar(text, [&](char32_t c) {
    // Covers 0x00 to 0x1F and 0x7F to 0x9F. Each replaced character gets its own "-", so "a:/b"
    // becomes "a--b".
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    const bool reserved = c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
                          c == '?' || c == '*';
    if (control || reserved) {
      out += '-';
    } else {
      base::append_utf8(out, c);
    }
  });
  return out;
}

base::Result<std::filesystem::path> project_folder_default_for(std::string_view name) {
  const auto folder = BASE_TRY(projects_folder_effective());
  const std::string clean = folder_name_sanitize(name);
  // `rest` is a view into `clean`, which must outlive it. The second trim below removes spaces
  // that the dots were hiding: "..Plan ." loses its dots to give "Plan ", then "Plan". A name such
  // as "..." ends empty and takes the fallback name.
  std::string_view rest = base::trim(clean);
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  rest = base::trim(rest);
  const std::string component = rest.empty() ? std::string("Untitled project") : base::string_take_chars(rest, 80);
  return folder / component;
}

base::Result<json::Json> projects_folder_get() {
  const bool custom = hub_prefs_read().has_value();
  const auto folder = BASE_TRY(projects_folder_effective());
  json::Json out = json::Json::object();
  out["custom"] = custom;
  out["path"] = base::path_text(folder);
  return out;
}

base::Result<json::Json> projects_folder_set(std::optional<std::string> path) {
  std::optional<std::string> chosen;
  // None, empty and blank text all leave `chosen` unset, so "{}" is written further down.
  if (path) {
    const auto trimmed = base::trim(*path);
    if (!trimmed.empty()) chosen = std::string(trimmed);
  }
  if (chosen) {
    // Tests the first character only and expands nothing, so "~/Work" and "Work" are refused
    // before the disk is touched.
    if (!chosen->starts_with('/')) return base::fail("Choose a full folder path.");
    std::error_code ec;
    // A folder that already exists is no error. Failing here, before the preferences are written,
    // leaves the earlier choice in force.
    std::filesystem::create_directories(*chosen, ec);
    if (ec) return base::fail("Could not create " + *chosen + ": " + ec.message());
  }
  const auto dir = BASE_TRY_CONTEXT(app::app_data_dir(), "No app data directory: ");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return base::fail(ec.message());
  std::string text = "{}";
  if (chosen) {
    json::OrderedJson doc = json::OrderedJson::object();
    doc["projects_folder"] = *chosen;
    text = json::write(doc, json::Style::pretty);
  }
  // Preferences that cannot be read are kept beside, never silently replaced.
  const auto prefs_path = dir / "hub-prefs.json";
  // Must run before the write below, which replaces the old content. A failed read and unparsable
  // text are both kept aside; a missing file needs nothing.
  if (auto old = base::read_file_if_exists(prefs_path, kMaxPrefsBytes); !old) {
    (void)base::keep_aside(prefs_path, "projects", old.error());
  } else if (*old) {
    if (auto prefs = json::read_text<Prefs>(**old); !prefs) (void)base::keep_aside(prefs_path, "projects", prefs.error());
  }
  auto written = base::write_file_atomic(prefs_path, text);
  if (!written) return base::fail(system_text(written.error()));
  // Read back from disk, so after a clear the answer is the Documents folder with "custom" false.
  return projects_folder_get();
}

base::Result<std::string> default_project_folder(std::string_view name) {
  return base::path_text(BASE_TRY(project_folder_default_for(name)));
}

}  // namespace pelnor::projects

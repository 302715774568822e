#include "templates/pptx_template_resolve.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/fs.h"
#include "base/text.h"
#include "templates/blank_presentation.h"
#include "templates/template_store.h"

namespace pelnor::templates {

namespace fs = std::filesystem;
namespace json = base::json;

namespace {

constexpr uint64_t kMaxTemplateBytes = 512ull << 20;

std::string quoted_names(const std::vector<PptxTemplate>& templates) {
  std::string out;
  for (const auto& t : templates) {
    if (!out.empty()) out += ", ";
    out += "\"" + t.name + "\"";
  }
  return out;
}

std::string already_exists(std::string_view path) {
  return std::string(path) + " already exists. Choose another file_path, or pass overwrite: true to replace it.";
}

// Creates the file only if nothing (not even a link) is at the path yet; false when another
// writer came first.
base::Result<bool> write_new_file(const fs::path& path, std::string_view bytes) {
  if (auto created = base::create_new_file(path, bytes); !created) {
    if (created.error() == EEXIST) return false;
    return base::fail(base::errno_text(created.error()));
  }
  return true;
}

struct Chosen {
  PptxTemplate record;
  std::string bytes;
};

base::Result<Chosen> choose(const platform::AppHandle& app, const std::optional<std::string>& text) {
  if (!text || text->empty()) return Chosen{blank_pptx_template(), std::string(blank_presentation_bytes())};
  const auto all = BASE_TRY(pptx_templates_load(app));
  std::vector<PptxTemplate> matches;
  for (const auto& t : all) {
    if (base::equals_ignore_ascii_case(t.name, *text)) matches.push_back(t);
  }
  if (matches.empty()) {
    for (const auto& t : all) {
      if (t.id == *text) matches.push_back(t);
    }
  }
  if (matches.size() > 1)
    return base::fail("More than one template is called \"" + *text + "\": " + quoted_names(matches) +
                      ". Pass the one you mean.");
  if (matches.empty()) {
    if (auto lists = template_store(app).load()) {
      const auto named = [&](const std::vector<GoogleTemplate>& list) {
        return std::ranges::any_of(list, [&](const auto& g) { return base::equals_ignore_ascii_case(g.name, *text); });
      };
      for (const auto& [list, what] : {std::pair{&lists->docs, "Google Docs"}, std::pair{&lists->slides, "Google Slides"}}) {
        if (named(*list))
          return base::fail("\"" + *text + "\" is a " + what +
                            " template. Leave out file_path to copy it to Google Drive, or use a PowerPoint template: " +
                            quoted_names(all) + ".");
      }
    }
    return base::fail("No saved PowerPoint template \"" + *text + "\". Hub has " + quoted_names(all) + ".");
  }
  Chosen chosen{matches.front(), {}};
  if (chosen.record.builtin) {
    chosen.bytes = std::string(blank_presentation_bytes());
    return chosen;
  }
  const auto missing = "Hub's copy of \"" + chosen.record.name + "\" is missing. Remove it and add the file again.";
  const auto file = pptx_template_file_path(app, chosen.record.id);
  if (!file) return base::fail(missing);
  auto bytes = base::read_file(*file, kMaxTemplateBytes);
  if (!bytes) return base::fail(missing);
  chosen.bytes = std::move(*bytes);
  return chosen;
}

}  // namespace

base::Result<json::Json> pptx_template_resolve(const platform::AppHandle& app,
                                               const std::optional<std::string>& template_text,
                                               std::string_view path_text, bool overwrite, const RecentAdd& add_to_recent) {
  const fs::path path(path_text);
  const std::string shown(path_text);
  if (!path.is_absolute()) return base::fail("file_path must be absolute; got " + shown + ".");
  if (!path.has_filename() || !base::ascii_lower(path.filename().string()).ends_with(".pptx"))
    return base::fail("file_path must end in .pptx; got " + shown + ".");
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) return base::fail(shown + " is a folder.");
  if (fs::exists(status) && !overwrite) return base::fail(already_exists(shown));

  const Chosen chosen = BASE_TRY(choose(app, template_text));

  const fs::path folder = path.parent_path();
  if (fs::create_directories(folder, ec); ec)
    return base::fail("Could not create " + folder.string() + ": " + ec.message());
  if (overwrite) {
    if (auto written = base::write_file_atomic(path, chosen.bytes); !written)
      return base::fail("Could not create " + shown + ": " + written.error());
  } else {
    const auto created = write_new_file(path, chosen.bytes);
    if (!created) return base::fail("Could not create " + shown + ": " + created.error());
    if (!*created) return base::fail(already_exists(shown));
  }

  const fs::path canonical = fs::canonical(path, ec);
  const std::string file_path = ec ? shown : canonical.string();
  if (add_to_recent) add_to_recent(file_path);
  template_store(app).record_origin(file_path, "pptx", chosen.record.id);
  return json::Json{{"file_path", file_path}, {"slides", chosen.record.slides}, {"template", chosen.record.name}};
}

}  // namespace pelnor::templates

/*
 * Looks a template up in the store's list of slide templates by id, then by name, and copies the
 * match into a SlideTemplate. Matches are held as pointers into the loaded lists until one
 * remains, or until their names go into an error message that tells the user what to pass.
 */
#include "google/targets/slide_template_lookup.h"

#include <vector>

#include "base/text.h"
#include "templates/template_store.h"

namespace pelnor::google::targets {
namespace {

std::string quoted_names(const std::vector<const templates::GoogleTemplate*>& list) {
  std::string out;
  for (const templates::GoogleTemplate* t : list) {
    if (!out.empty()) out += ", ";
    out += "\"" + t->name + "\"";
  }
  return out;
}

// Filled by position, so the order must follow the fields of SlideTemplate; file_id lands in
// presentation_id.
SlideTemplate slide_template_of(const templates::GoogleTemplate& t) {
  return SlideTemplate{t.id, t.name, t.file_id, t.space, t.guide_version};
}

}  // namespace

base::Result<SlideTemplate> slide_template_resolve(const platform::AppHandle& app, std::string_view ref,
                                                   const std::optional<std::string>& hint) {
  // Kept for the whole call because the pointers gathered below point into it.
  const templates::TemplateLists lists = BASE_TRY(templates::template_store(app).load());
  const std::string_view q = base::trim(ref);
  // The ids of the whole list are tried before any name, so a template named like another one's id
  // cannot hide it.
  for (const templates::GoogleTemplate& t : lists.slides) {
    if (t.id == q) return slide_template_of(t);
  }
  std::vector<const templates::GoogleTemplate*> named;
  for (const templates::GoogleTemplate& t : lists.slides) {
    if (base::equals_ignore_ascii_case(base::trim(t.name), q)) named.push_back(&t);
  }
  // The hint only breaks ties. With two templates called "Report", one of them in the hinted
  // project, that one is returned; a single match is returned whatever its space.
  if (named.size() > 1 && hint) {
    std::vector<const templates::GoogleTemplate*> in_project;
    for (const templates::GoogleTemplate* t : named) {
      if (t->space && t->space->type == "project" && t->space->id == *hint) in_project.push_back(t);
    }
    // When the hinted project has none of them, the full list stays, and the error names every
    // candidate.
    if (!in_project.empty()) named = std::move(in_project);
  }
  if (named.size() == 1) return slide_template_of(*named.front());
  if (named.size() > 1)
    return base::fail("More than one template is called \"" + std::string(q) + "\": " + quoted_names(named) +
                      ". Pass the one you mean.");
  if (lists.slides.empty())
    return base::fail("No Google Slides templates are saved in Hub. Add \"" + std::string(ref) +
                      "\" under Templates, then retry.");
  std::vector<const templates::GoogleTemplate*> all;
  for (const templates::GoogleTemplate& t : lists.slides) all.push_back(&t);
  return base::fail("No saved template \"" + std::string(ref) + "\". Hub has " + quoted_names(all) + ".");
}

base::Result<std::string> template_guide_copy_name(const platform::AppHandle&, std::string_view) {
  return base::fail("template guides cannot name copies yet");
}

}  // namespace pelnor::google::targets

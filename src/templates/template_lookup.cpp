/*
 * Turns the text a caller passes into one saved Google template, or into an error that lists the
 * choices. google_template_lookup matches against a single list and has three outcomes: a
 * template, an empty optional for no match, and an error for an ambiguous name. The two resolvers
 * load the store, call it, and word the error when nothing matched. template_names_google_doc runs
 * the same lookup over both lists to tell which kind a name belongs to.
 */
#include "templates/template_lookup.h"

#include <algorithm>

#include "base/text.h"
#include "templates/template_space_match.h"

namespace pelnor::templates {

// Outer whitespace and ASCII case do not count: " Sales Deck" equals "sales deck", while "É" and
// "é" differ.
bool template_names_equal(std::string_view a, std::string_view b) {
  return base::equals_ignore_ascii_case(base::trim(a), base::trim(b));
}

std::string template_space_qualified_name(const std::optional<TemplateSpace>& space, std::string_view name) {
  if (!space) return std::string(name);
  return template_space_label(*space) + " / " + std::string(name);
}

namespace {

// Must stay the same as the separator in template_space_qualified_name: the names offered in an
// ambiguity error are meant to be passed back and split here.
constexpr std::string_view kSpaceSeparator = " / ";

std::string quoted_candidates(const std::vector<const GoogleTemplate*>& list) {
  std::string out;
  for (const GoogleTemplate* t : list) {
    if (!out.empty()) out += ", ";
    out += "\"" + template_space_qualified_name(t->space, t->name) + "\"";
  }
  return out;
}

// The pointers refer into the caller's list, which must outlive them unchanged.
std::vector<const GoogleTemplate*> all_of(const std::vector<GoogleTemplate>& list) {
  std::vector<const GoogleTemplate*> out;
  for (const auto& t : list) out.push_back(&t);
  return out;
}

bool names_any(const auto& list, std::string_view text) {
  return std::ranges::any_of(list, [&](const auto& t) { return template_names_equal(t.name, text); });
}

}  // namespace

base::Result<std::optional<GoogleTemplate>> google_template_lookup(const std::vector<GoogleTemplate>& list,
                                                                   std::string_view text,
                                                                   const std::optional<std::string>& project_id) {
  const std::string_view q = base::trim(text);
  // Ids are compared exactly, case included, and win over any name.
  if (auto by_id = std::ranges::find(list, q, &GoogleTemplate::id); by_id != list.end())
    return std::optional<GoogleTemplate>(*by_id);
  std::vector<const GoogleTemplate*> candidates;
  for (const auto& t : list)
    if (template_names_equal(t.name, q)) candidates.push_back(&t);
  // The whole text is tried as a name first, so a template itself called "Q1 / Sales" is found
  // without being split.
  if (candidates.empty()) {
    // Splits at the first separator: "Team / Q1 / Plan" means the space "Team" and the name "Q1 /
    // Plan".
    const std::size_t split = q.find(kSpaceSeparator);
    if (split == std::string_view::npos) return std::optional<GoogleTemplate>();
    const std::string_view space_part = q.substr(0, split);
    const std::string_view name_part = q.substr(split + kSpaceSeparator.size());
    for (const auto& t : list)
      if (template_names_equal(t.name, name_part) && template_space_matches(t.space, space_part))
        candidates.push_back(&t);
  }
  // The project only narrows a tie. If none of the candidates belongs to it they all stay, and the
  // error below lists them; two matches inside the project are still ambiguous.
  if (candidates.size() > 1 && project_id) {
    std::vector<const GoogleTemplate*> in_project;
    for (const GoogleTemplate* t : candidates)
      if (t->space && t->space->type == "project" && t->space->id == *project_id) in_project.push_back(t);
    if (!in_project.empty()) candidates = std::move(in_project);
  }
  if (candidates.empty()) return std::optional<GoogleTemplate>();
  if (candidates.size() == 1) return std::optional<GoogleTemplate>(*candidates.front());
  return base::fail("More than one template is called \"" + std::string(q) + "\": " + quoted_candidates(candidates) +
                    ". Pass the one you mean.");
}

base::Result<GoogleTemplate> slide_template_resolve(const platform::AppHandle& app, std::string_view text,
                                                    const std::optional<std::string>& project_id) {
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  // An ambiguous name returns its error from here; only a name without a match goes on to the
  // messages below.
  if (auto found = BASE_TRY(google_template_lookup(lists.slides, text, project_id))) return std::move(*found);
  const std::string passed(text);
  // The other lists are searched just to word the error. PowerPoint comes first, so a name found
  // in both lists gets the PowerPoint advice. The blank template's name counts even when no saved
  // record carries it.
  if (template_names_equal(text, kBlankTemplateName) || names_any(lists.pptx, text))
    return base::fail("\"" + passed +
                      "\" is a PowerPoint template. Pass file_path (an absolute .pptx path) to create a PowerPoint "
                      "file from it.");
  if (names_any(lists.docs, text))
    return base::fail("\"" + passed +
                      "\" is a Google Docs template; create_presentation makes a Google Doc from it when file_path "
                      "is left out.");
  if (!lists.slides.empty())
    return base::fail("No saved template \"" + passed + "\". Hub has " + quoted_candidates(all_of(lists.slides)) + ".");
  return base::fail("No Google Slides templates are saved in Hub. Add \"" + passed + "\" under Templates, then retry.");
}

base::Result<GoogleTemplate> doc_template_resolve(const platform::AppHandle& app, std::string_view text,
                                                  const std::optional<std::string>& project_id) {
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  if (auto found = BASE_TRY(google_template_lookup(lists.docs, text, project_id))) return std::move(*found);
  const std::string passed(text);
  if (!lists.docs.empty())
    return base::fail("No saved Google Docs template \"" + passed + "\". Hub has " +
                      quoted_candidates(all_of(lists.docs)) + ".");
  return base::fail("No Google Docs templates are saved in Hub. Add \"" + passed +
                    "\" under Templates \u2192 Google Docs, then retry.");
}

bool template_names_google_doc(const platform::AppHandle& app, std::string_view text,
                               const std::optional<std::string>& project_id) {
  const auto lists = template_store(app).load();
  if (!lists) return false;
  const auto slides = google_template_lookup(lists->slides, text, project_id);
  // A single Slides match takes precedence over Docs. An ambiguous Slides name is an error, not a
  // match, so the Docs list is still searched.
  if (slides && *slides) return false;
  const auto docs = google_template_lookup(lists->docs, text, project_id);
  // An ambiguous Docs name also counts as a Google Doc: several templates carry it, and
  // doc_template_resolve returns the error that lists them.
  return !docs || docs->has_value();
}

}  // namespace pelnor::templates

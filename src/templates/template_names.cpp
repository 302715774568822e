/*
 * Checks a template's name, its space and its id before anything is saved, and works out where its
 * file goes. A name is first trimmed and cut, then compared with the lists the caller has loaded;
 * the clash found there is the text the message quotes. Nothing here locks or changes the lists,
 * so a name found free stays free only while the caller keeps others from saving.
 */
#include "templates/template_names.h"

#include <system_error>

#include "base/text.h"
#include "templates/shared_file.h"

namespace pelnor::templates {

base::Result<std::string> template_name_check(std::string_view name) {
  const std::string_view trimmed = base::trim(name);
  if (trimmed.empty()) return base::fail("Give the template a name.");
  return base::string_take_chars(trimmed, kTemplateNameMaxChars);
}

std::optional<std::string> template_name_taken(const TemplateLists& store, std::string_view name) {
  const std::string_view wanted = base::trim(name);
  // Both sides are trimmed, so a stored " Report" still clashes with a typed "report ".
  const auto same = [&](std::string_view other) { return base::equals_ignore_ascii_case(base::trim(other), wanted); };
  if (same(kBlankTemplateName)) return std::string(kBlankTemplateName);
  for (const auto& t : store.slides)
    if (same(t.name)) return t.name;
  for (const auto& t : store.pptx)
    if (same(t.name)) return t.name;
  for (const auto& t : store.docs)
    if (same(t.name)) return t.name;
  // Word and Excel templates share one list, so it is walked once for each kind: an Excel clash is
  // reported before a Word one, whatever their stored order.
  for (const char* kind : {"xlsx", "docx"})
    for (const auto& t : store.office)
      if (t.kind == kind && same(t.name)) return t.name;
  return std::nullopt;
}

std::string template_name_taken_message(std::string_view stored_name) {
  return "A template named \"" + std::string(stored_name) + "\" is already saved.";
}

base::Status template_sign_in_check(const std::optional<std::string>& space) {
  if (!space || *space == "user") return {};
  return base::fail("Sign in to Halvestrom to add a template to a project or the organization.");
}

std::string file_name_sanitize(std::string_view text) {
  std::string out(text);
  // Going byte by byte leaves UTF-8 text whole, since a multi-byte character has no ASCII bytes.
  // "Q1/Q2: plan?" becomes "Q1-Q2- plan-".
  for (char& c : out) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        c = '-';
        break;
      default:
        break;
    }
  }
  return out;
}

base::Result<std::filesystem::path> template_file_in_folder(const platform::AppHandle& app, std::string_view id,
                                                           std::string_view extension) {
  const auto folder = BASE_TRY(template_store(app).folder());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::fail("Could not store templates: " + ec.message());
  if (!template_id_valid(id)) return base::fail("\"" + std::string(id) + "\" is not a template id.");
  return folder / (std::string(id) + "." + std::string(extension));
}

}  // namespace pelnor::templates

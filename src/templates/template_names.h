#pragma once
// The rules every kind of template shares: names (trimmed, at most 80 characters, "Blank"
// reserved, unique across all five lists ignoring ASCII case), the sign-in check of adds to a
// space, and proposed file names.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "templates/template_store.h"

namespace pelnor::templates {

inline constexpr std::size_t kTemplateNameMaxChars = 80;

// The name trimmed and cut to its first 80 characters; "Give the template a name." when empty.
base::Result<std::string> template_name_check(std::string_view name);
// The stored name (or "Blank") that `name` clashes with, checked against Blank, then the Google
// Slides, PowerPoint, Google Docs, Excel and Word lists; none when the name is free.
std::optional<std::string> template_name_taken(const TemplateLists& store, std::string_view name);
// "A template named "{}" is already saved." with the stored name.
std::string template_name_taken_message(std::string_view stored_name);
// Passes for no space or exactly "user"; otherwise "Sign in to Halvestrom to add a template to a
// project or the organization.".
base::Status template_sign_in_check(const std::optional<std::string>& space);
// Each of " * / : < > ? \ | becomes a hyphen; everything else stays.
std::string file_name_sanitize(std::string_view text);
// "{id}.{extension}" in the templates folder (created when missing). Ids come from a file anyone
// can edit, so one that could leave the folder is refused: ""{id}" is not a template id.".
base::Result<std::filesystem::path> template_file_in_folder(const platform::AppHandle& app, std::string_view id,
                                                           std::string_view extension);

}  // namespace pelnor::templates

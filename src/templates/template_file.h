#pragma once
// The text of "slide-templates.json": the strict reader (any error anywhere makes the whole
// text unreadable) and the one pretty writer (two-space indent, keys in the records' order,
// left-out keys not written, no line feed after the final "}").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// The store a text holds, or the reader's message ("missing field `slides` at line 4 column 5").
// A byte-order mark, anything but whitespace after the value, a duplicate known key and a
// quoted, negative, fractional or exponent integer are errors; unknown keys are skipped.
base::Result<TemplateLists> template_file_parse(std::string_view text);
// The written form. The empty store is six lines.
std::string template_file_text(const TemplateLists& lists);

// Reads the file; whatever cannot be read or parsed gives the empty store.
TemplateLists template_store_read(const std::filesystem::path& path);
// The store the file holds, a missing file as the empty store; nothing when the file cannot be
// read or parsed, or is missing while a copy kept aside ("<name>.unreadable-<ms>") lies beside
// it: what is not known to be listed must then be treated as listed.
std::optional<TemplateLists> template_store_read_known(const std::filesystem::path& path);
// Writes the file with an atomic replace (the folder created when missing). An existing file
// that cannot be read or parsed is first renamed aside ("<name>.unreadable-<ms>", logged under
// "[templates]"); if that fails nothing is replaced. Errors: "Could not store templates: <why>".
base::Status template_store_write(const std::filesystem::path& path, const TemplateLists& lists);

}  // namespace pelnor::templates

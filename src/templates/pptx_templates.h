#pragma once
// The PowerPoint template catalogue: the built-in Blank followed by the stored templates, each
// stored template's file "{id}.pptx" in the templates folder. (Listing, lookup and the file path
// are declared with the store in template_store.h.)
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// The template's file bytes: the built-in Blank presentation when `builtin` is set, else the
// stored file ("Hub's copy of "{}" is missing. Remove it and add the file again.").
base::Result<std::string> pptx_template_bytes(const platform::AppHandle& app, const PptxTemplate& t);
base::Result<std::string> pptx_template_bytes_by_id(const platform::AppHandle& app, std::string_view id);
base::Result<std::string> pptx_template_name_by_id(const platform::AppHandle& app, std::string_view id);
// "Hub's copy of "{}" is missing. Remove it and add the file again."
std::string template_copy_missing(std::string_view name);

// Replaces the stored template with the record's id (keeping its chart defaults when the new
// record has none) or appends the record. No name check.
base::Status pptx_template_upsert(const platform::AppHandle& app, PptxTemplate record);

// The bytes to store for a presentation or template package, with its slide count: a template
// package's content type is turned into a presentation's (the package written again); anything
// else is kept byte for byte. Errors: "This file is <reader's error>", "This presentation has no
// slides. Add at least one slide, then add it again.", and the package reader's.
base::Result<std::pair<std::string, uint64_t>> pptx_set_template_content_type(std::string_view bytes);

// Adds a .pptx or .potx file under a name; gives the new record.
base::Result<PptxTemplate> pptx_templates_add(const platform::AppHandle& app, std::string_view name,
                                              std::string_view path);
base::Status pptx_templates_remove(const platform::AppHandle& app, std::string_view id);
base::Status pptx_templates_open(const platform::AppHandle& app, std::string_view id);
// The open dialog with one filter "PowerPoint presentation or template" (pptx, potx); none when
// cancelled.
std::optional<std::string> pptx_templates_pick(const platform::AppHandle& app);

}  // namespace pelnor::templates

#pragma once
// The share state recorded with a PowerPoint template, and the shared PowerPoint templates that
// the account service lists in its template spaces.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "templates/template_space.h"

namespace pelnor::templates {

// Written with its keys in this order: space, can_edit, version, sha256, file_version,
// guide_version, unsynced_copy (left out when absent). Readers skip other keys; space, can_edit
// and version are required, the others may be left out (also off the end of the array form).
struct SharedFile {
  TemplateSpace space;
  bool can_edit = false;
  uint64_t version = 0;
  std::string sha256;  // 64 lower-case hex digits, or empty
  uint64_t file_version = 0;
  uint64_t guide_version = 0;
  std::optional<std::string> unsynced_copy;
  bool operator==(const SharedFile&) const = default;
};

base::json::OrderedJson shared_file_to_json(const SharedFile& file);
std::string shared_file_to_text(const SharedFile& file, base::json::Style style = base::json::Style::compact);
base::Result<SharedFile> json_read(base::json::Source& in, base::json::Tag<SharedFile>);
base::Result<SharedFile> shared_file_from_text(std::string_view text);

// One PowerPoint template as a space lists it.
struct SharedPptxTemplate {
  std::string id;
  std::string name;
  SharedFile shared_file;
  bool operator==(const SharedPptxTemplate&) const = default;
};

// Whether an id may name a template file: 1 to 64 ASCII letters, digits or "-".
bool template_id_valid(std::string_view id);

// The PowerPoint templates of the spaces that GET /api/document-templates lists ("data"), in
// order: elements of each space's "templates" with "kind" exactly "pptx" and a valid id.
std::vector<SharedPptxTemplate> shared_templates_from_json(const base::json::Json& spaces);

}  // namespace pelnor::templates

/*
 * Gives local PowerPoint files a resolved path to be looked up by, and hashes a template's bytes
 * so that a later change of content shows as a different fingerprint.
 */
#include "templates/template_file_refs.h"

#include "base/crypto.h"
#include "base/fs.h"
#include "templates/pptx_templates.h"

namespace pelnor::templates {

std::string path_display_canonical(std::string_view path) {
  if (auto canonical = base::canonical_path_text(path)) return *canonical;
  return std::string(path);
}

std::optional<std::string> pptx_template_fingerprint(const platform::AppHandle& app, std::string_view template_id) {
  const auto bytes = pptx_template_bytes_by_id(app, template_id);
  if (!bytes) return std::nullopt;
  return base::sha256_hex(*bytes);
}

}  // namespace pelnor::templates

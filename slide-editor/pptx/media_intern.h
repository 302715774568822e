#pragma once
// Registering pictures and other media of a package read as media items of the
// presentation. A package part becomes at most one item; an external link
// becomes at most one link-only item.
//
// External links are kept as text only: nothing here (or in the readers that
// call it) opens, fetches or resolves a link. A "file:///etc/passwd" or
// "\\host\share\a.png" target becomes a link item without bytes, and nothing
// outside the package is touched. Whoever shows or plays such media decides
// whether to follow the link.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/read_entry.h"

namespace quarvelin::pptx {

// The parts of a package that media can be registered from, by part key. An
// in-memory package: tests and the property readers build it from bytes.
class MediaPackage {
 public:
  struct Part {
    std::string name;  // the part's name as stored (no leading '/')
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::optional<std::string> content_type;  // as [Content_Types].xml gives it
  };

  // Adds or replaces the part stored under `name`.
  void add(std::string name, std::vector<uint8_t> bytes, std::optional<std::string> content_type = std::nullopt);
  const Part* find(std::string_view name) const;  // looked up by part key
  size_t size() const { return parts_.size(); }

 private:
  std::map<std::string, Part, std::less<>> parts_;  // part key -> part
};

// The media id of a package part, registering it on first use (its bytes are
// shared, not copied again). None when the package has no such part; no id
// is taken then.
std::optional<uint32_t> media_intern(ReadContext& ctx, std::string_view part_name);

// The media id of an external link, registering a link-only item without bytes
// on first use; the same text (byte for byte) gives the same id.
uint32_t media_intern_link(ReadContext& ctx, std::string_view link);

}  // namespace quarvelin::pptx

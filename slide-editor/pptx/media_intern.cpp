/*
 * Registers package parts and external links as media items, with ids taken from the read context.
 * Both functions ask their own index first; on a miss they build the item, append it to ctx.media
 * and record its id, so a repeated request adds no second item. When picture_bytes is off, an
 * image gets its name and type but empty bytes.
 */
#include "slide-editor/pptx/media_intern.h"

#include <utility>

#include "slide-editor/pptx/part_context.h"

namespace quarvelin::pptx {
namespace {

std::string_view last_segment(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// One shared empty vector serves the items without bytes, so their data pointer is not null.
const model::MediaBytes& empty_bytes() {
  static const model::MediaBytes empty = std::make_shared<const std::vector<uint8_t>>();
  return empty;
}

}  // namespace

std::optional<uint32_t> media_intern(ReadContext& ctx, std::string_view part_name) {
  std::string key = opc_part_key(part_name);
  if (const auto it = ctx.media_index.find(key); it != ctx.media_index.end()) return it->second;
  if (!ctx.package) return std::nullopt;
  model::MediaItem item;
  const auto declared = opc_content_type(*ctx.package, part_name);
  // Reads item.name at the time of the call, so the name must be set first. A missing or empty
  // declared type falls back to the extension.
  const auto content_type = [&] {
    return declared && !declared->empty() ? *declared : std::string(media_content_type_by_ext(item.name));
  };
  // has() does not inflate the entry. For an absent part the type stays empty, which leads into
  // the branch below, where find gives null.
  if (!ctx.picture_bytes && ctx.package->has(part_name)) {
    item.name = std::string(last_segment(part_name));
    item.content_type = content_type();
  }
  if (ctx.picture_bytes || !item.content_type.starts_with("image/")) {
    const OpcPart* part = ctx.package->find(part_name);
    if (!part) return std::nullopt;
    item.name = std::string(last_segment(part->name));
    item.content_type = content_type();
    item.data = part->bytes;
  } else {
    item.data = empty_bytes();
  }
  item.id = ctx.take_id();
  const uint32_t id = item.id;
  ctx.media.push_back(std::move(item));
  ctx.media_index.emplace(std::move(key), id);
  return id;
}

uint32_t media_intern_link(ReadContext& ctx, std::string_view link) {
  // The index stands for a walk over the media list: the first link item with
  // this text answers. It keeps a part with many linked pictures linear.
  if (const auto it = ctx.media_link_index.find(std::string(link)); it != ctx.media_link_index.end())
    return it->second;
  model::MediaItem item;
  item.name = std::string(last_segment(link));
  item.content_type = std::string(media_content_type_by_ext(item.name));
  item.link = std::string(link);
  item.data = empty_bytes();
  item.id = ctx.take_id();
  const uint32_t id = item.id;
  ctx.media.push_back(std::move(item));
  ctx.media_link_index.emplace(std::string(link), id);
  return id;
}

}  // namespace quarvelin::pptx

/*
 * Supplies object ids and keeps the compile output's lists free of duplicates. Compiler steps call
 * these methods on one shared GslidesCompileOutput; its lists keep first-seen order because a
 * repeat is dropped, not moved.
 */
#include "google/deck/gslides_compile_output.h"

#include <algorithm>
#include <memory>

#include <fmt/core.h>

#include "base/crypto.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

GslidesIdSource gslides_random_ids() {
  return [] { return "hv_" + base::uuid_v4_simple().substr(0, 20); };
}

GslidesIdSource gslides_counting_ids() {
  // Copying a std::function copies its captures, so the counter sits behind a shared pointer; a
  // plain captured number would let two copies issue the same id.
  auto count = std::make_shared<std::uint64_t>(0);
  return [count] { return fmt::format("hv_{:020}", ++*count); };
}

std::string GslidesCompileOutput::new_object_id() {
  // Calling an empty std::function throws, so a cleared source is replaced here and the
  // replacement kept for later calls.
  if (!ids) ids = gslides_random_ids();
  return ids();
}

void GslidesCompileOutput::warn_once(std::string text) {
  if (std::find(warnings.begin(), warnings.end(), text) == warnings.end()) warnings.push_back(std::move(text));
}

namespace {

void add_key_once(std::vector<GslidesElementKey>& keys, std::string_view slide, std::string_view element) {
  // Both halves must match: the same element id under another slide is a separate key.
  const bool known = std::any_of(keys.begin(), keys.end(),
                                 [&](const GslidesElementKey& k) { return k.first == slide && k.second == element; });
  if (!known) keys.emplace_back(std::string(slide), std::string(element));
}

}  // namespace

void GslidesCompileOutput::note_touched(std::string_view slide, std::string_view element) {
  add_key_once(touched_elements, slide, element);
}

void GslidesCompileOutput::note_resized_picture(std::string_view slide, std::string_view element) {
  add_key_once(resized_pictures, slide, element);
}

std::string gslides_element_label(const google::GslidesElement& element) {
  return element.title.empty() ? element.object_id : element.title;
}

}  // namespace pelnor::google::deck

/*
 * Keeps window labels in one guarded list for the whole process; recording appends and taking
 * removes.
 */
#include "app/page_crash.h"

#include <algorithm>
#include <vector>

#include "base/sync.h"

namespace pelnor::app {
namespace {

base::Guarded<std::vector<std::string>>& crash_record() {
  static base::Guarded<std::vector<std::string>> record{"page crash record"};
  return record;
}

}  // namespace

void page_crash_record(std::string_view label) {
  crash_record().lock_ignoring_poison()->emplace_back(label);
}

bool take_page_crash(std::string_view label) {
  auto record = crash_record().lock_ignoring_poison();
  const std::size_t before = record->size();
  // Two records of one label go together, so a second take returns false; the size difference
  // tells whether any matched.
  std::erase(*record, label);
  return record->size() != before;
}

}  // namespace pelnor::app

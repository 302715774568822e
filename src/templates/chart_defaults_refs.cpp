#include "templates/chart_defaults_refs.h"

#include <mutex>

namespace pelnor::templates {

namespace {

struct Record {
  std::mutex mutex;
  std::vector<std::string> ids;
};

Record& record() {
  static Record r;
  return r;
}

}  // namespace

void chart_defaults_clear_refs(const platform::AppHandle& /*app*/, std::string_view id) {
  std::lock_guard lock(record().mutex);
  record().ids.emplace_back(id);
}

std::vector<std::string> chart_defaults_cleared_refs() {
  std::lock_guard lock(record().mutex);
  return record().ids;
}

void chart_defaults_cleared_refs_reset() {
  std::lock_guard lock(record().mutex);
  record().ids.clear();
}

}  // namespace pelnor::templates

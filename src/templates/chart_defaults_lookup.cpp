/*
 * Turns an optional reference into a chart style by searching a loaded copy of the user's sets,
 * then a process-wide finder for shared ones. The finder sits in one mutex-guarded slot used by
 * both setter and lookup; while it is empty, no shared set is found.
 */
#include "templates/chart_defaults_lookup.h"

#include <mutex>
#include <string>

#include "base/json.h"
#include "base/text.h"
#include "templates/chart_style.h"
#include "templates/chart_templates_store.h"

namespace pelnor::templates {

using base::json::Json;

namespace {

struct FinderSlot {
  std::mutex mutex;
  SharedChartDefaultsFinder finder;
};

FinderSlot& finder_slot() {
  static FinderSlot slot;
  return slot;
}

std::optional<Json> find_shared(std::string_view id) {
  SharedChartDefaultsFinder finder;
  {
    // Copied under the lock and called after its release, so a slow finder does not hold up the
    // setter and one that calls the setter does not deadlock.
    std::lock_guard lock(finder_slot().mutex);
    finder = finder_slot().finder;
  }
  if (!finder) return std::nullopt;
  return finder(id);
}

bool matches(const ChartTemplate& t, std::string_view ref) {
  return t.id == ref || base::equals_ignore_ascii_case(base::trim(t.name), ref);
}

}  // namespace

void set_shared_chart_defaults_finder(SharedChartDefaultsFinder finder) {
  std::lock_guard lock(finder_slot().mutex);
  finder_slot().finder = std::move(finder);
}

base::Result<Json> chart_defaults_lookup(const platform::AppHandle& /*app*/, std::optional<std::string_view> reference) {
  // Released before the sharing cache is asked.
  const ChartTemplatesStore store = BASE_TRY(chart_templates_load());
  const std::string_view ref = reference ? base::trim(*reference) : std::string_view();
  if (ref.empty()) return store.templates.empty() ? Json::object() : store.templates.front().style;

  const ChartTemplate* own = nullptr;
  for (const ChartTemplate& t : store.templates) {
    // List order decides, not the kind of match: an earlier set named "b7" wins over a later one
    // whose id is "b7".
    if (matches(t, ref)) {
      own = &t;
      break;
    }
  }
  if (own != nullptr) return own->style;
  // A shared set with a null style still counts as found and normalises to the empty object.
  if (auto shared = find_shared(ref)) return chart_template_style_normalize(*shared);

  std::string names;
  for (const ChartTemplate& t : store.templates) {
    if (!names.empty()) names += ", ";
    names += "\"" + t.name + "\"";
  }
  if (names.empty()) return base::fail("No chart template \"" + std::string(ref) + "\". Hub has no chart templates.");
  return base::fail("No chart template \"" + std::string(ref) + "\". Hub has " + names + ".");
}

}  // namespace pelnor::templates

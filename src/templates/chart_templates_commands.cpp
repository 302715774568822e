/*
 * Carries out the edits a user makes to the chart-defaults sets, from saving to first-time
 * seeding. Each editing command hands a lambda to run, which reads the store, lets the lambda
 * change it in memory, writes it and then tells the pages. The lambda answers Change::write,
 * Change::none or an error, and only the first leads to a write. Edits also keep the sync's
 * records: changed ids go to dirty_ids, removed ones to deleted_ids. Listing takes no part in this
 * and only loads the store.
 */
#include "templates/chart_templates_commands.h"

#include <algorithm>
#include <functional>
#include <set>

#include "base/crypto.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "templates/chart_defaults.h"
#include "templates/chart_defaults_refs.h"
#include "templates/chart_style.h"
#include "templates/chart_templates_store.h"

namespace pelnor::templates {

using base::json::Json;

namespace {

constexpr std::string_view kNoLongerSaved = "That template is no longer saved.";
constexpr std::string_view kKeepOne = "Keep at least one set of chart defaults.";

// The stored default_id is not consulted: position alone decides which set is reported as the
// default.
ChartTemplatesList view_of(const ChartTemplatesStore& store) {
  return {store.templates.empty() ? std::string() : store.templates.front().id, store.templates};
}

// `except_id` lets a set keep its own name: saving set A, now "sales", as "Sales" is no clash, but
// it is one when set B has that name. An empty `except_id` leaves no set out of the comparison.
bool name_taken(const ChartTemplatesStore& store, std::string_view name, std::string_view except_id = {}) {
  return std::any_of(store.templates.begin(), store.templates.end(), [&](const ChartTemplate& t) {
    return (except_id.empty() || t.id != except_id) && chart_template_names_clash(t.name, name);
  });
}

// The pointer leads into store.templates and may dangle once the vector grows, shrinks or is
// replaced, so callers must be done with it before that. Null means that no set has the id.
ChartTemplate* find_set(ChartTemplatesStore& store, std::string_view id) {
  auto it = std::find_if(store.templates.begin(), store.templates.end(), [&](const ChartTemplate& t) { return t.id == id; });
  return it == store.templates.end() ? nullptr : &*it;
}

// builtin, shared and version keep their defaults, so a duplicate of a shared set is not shared
// itself and chart_templates_remove does not refuse it as the organization set.
ChartTemplate new_set(std::string name, Json style, std::string thumbnail) {
  ChartTemplate t;
  t.id = base::uuid_v4();
  t.name = std::move(name);
  t.style = std::move(style);
  t.thumbnail = std::move(thumbnail);
  return t;
}

// What a command does to the store: nothing to write (the list as it is), a change to write,
// or an error that ends it.
enum class Change { none, write };
using Edit = std::function<base::Result<Change>(ChartTemplatesStore&)>;

// The frame every command shares: the store read, changed and written under the lock; then the
// pages told (outside the lock: a listener may call a command), `after`, and a sync a second later.
base::Result<ChartTemplatesList> run(const platform::AppHandle& app, const Edit& edit,
                                     const std::function<void()>& after = {}) {
  ChartTemplatesList reply;
  {
    // Held from the read to the write, so that no other holder of the lock can change the file in
    // between and have its change overwritten with older data.
    auto lock = chart_templates_lock().lock_ignoring_poison();
    const auto path = BASE_TRY(chart_templates_store_path());
    StoreFile file = StoreFile::read(path);
    // An error returns from here, and whatever the edit had already altered goes with `file`;
    // edits therefore need not undo anything before they fail.
    const Change change = BASE_TRY(edit(file.store));
    // Leaving here also skips the event, `after` and the sync.
    if (change == Change::none) return view_of(file.store);
    ++chart_templates_changes();
    BASE_TRY_VOID(file.write());
    reply = view_of(file.store);
  }
  (void)app.emit("chart-templates-changed", nullptr);
  // Reached only after a successful write, so follow-up work such as clearing references never
  // runs for a change that was not saved.
  if (after) after();
  chart_defaults_sync_schedule(app);
  return reply;
}

// " copy", " copy 2", ...: the source name cut so that the suffix always fits in 80 characters,
// so a long name still finds a free copy name.
std::string copy_name(const ChartTemplatesStore& store, std::string_view source) {
  // The suffix is measured first and the source cut to what remains. For an 80-character name, "
  // copy" takes 5 and leaves 75 characters; if that name is taken, " copy 2" takes 7 and leaves
  // 73. The loop ends because the list is finite and each n gives a different name.
  for (uint64_t n = 1;; ++n) {
    const std::string suffix = n == 1 ? " copy" : " copy " + std::to_string(n);
    const std::size_t room = kChartTemplateNameChars - base::scalar_count(suffix);
    std::string candidate = std::string(base::take_scalars(source, room)) + suffix;
    if (!name_taken(store, candidate)) return candidate;
  }
}

}  // namespace

base::Result<ChartTemplatesList> chart_templates_list(const platform::AppHandle& /*app*/) {
  return view_of(BASE_TRY(chart_templates_load()));
}

base::Result<ChartTemplatesList> chart_templates_save(const platform::AppHandle& app, std::optional<std::string> id,
                                                      const std::string& name, const Json& style,
                                                      const std::optional<std::string>& thumbnail) {
  // Cleaned before the check, so a name of nothing but blanks is refused without the store being
  // read.
  const std::string clean = chart_template_name(name);
  if (clean.empty()) return base::fail("Give the template a name.");
  Json flat = chart_template_style_normalize(style);
  // Stays unset both when no thumbnail came and when the text was refused. An update then leaves
  // the set's old thumbnail in place, while a new set gets an empty one.
  std::optional<std::string> kept_thumbnail;
  if (thumbnail) {
    if (std::string t = chart_thumbnail_sanitize(*thumbnail); !t.empty()) kept_thumbnail = std::move(t);
  }
  return run(app, [&](ChartTemplatesStore& store) -> base::Result<Change> {
    const std::string exists = "A chart template named \"" + clean + "\" already exists.";
    std::string saved_id;
    if (id) {
      // The name is checked before the set is looked up, so a vanished id together with a name in
      // use reports the name.
      if (name_taken(store, clean, *id)) return base::fail(exists);
      ChartTemplate* set = find_set(store, *id);
      if (set == nullptr) return base::fail(std::string(kNoLongerSaved));
      set->name = clean;
      // Moving out of the captured value relies on run calling the edit no more than once; a
      // second call would find `flat` already emptied.
      set->style = std::move(flat);
      if (kept_thumbnail) set->thumbnail = *kept_thumbnail;
      saved_id = set->id;
    } else {
      if (name_taken(store, clean)) return base::fail(exists);
      store.templates.push_back(new_set(clean, std::move(flat), kept_thumbnail.value_or("")));
      saved_id = store.templates.back().id;
    }
    chart_templates_mark_dirty(store, saved_id);
    return Change::write;
  });
}

base::Result<ChartTemplatesList> chart_templates_remove(const platform::AppHandle& app, const std::string& id) {
  return run(
      app,
      [&](ChartTemplatesStore& store) -> base::Result<Change> {
        if (store.templates.empty()) return base::fail(std::string(kKeepOne));
        if (const ChartTemplate* set = find_set(store, id); set != nullptr && set->shared)
          return base::fail("The organization set stays in the list.");
        // Comes after the shared check and before the lookup, which decides the message: with one
        // unshared set left, even an unknown id is answered with kKeepOne.
        if (store.templates.size() == 1) return base::fail(std::string(kKeepOne));
        if (std::erase_if(store.templates, [&](const ChartTemplate& t) { return t.id == id; }) == 0)
          return base::fail(std::string(kNoLongerSaved));
        // The id passes from the changed list to the removed list, where it is entered once, so
        // the sync does not find it recorded as both.
        std::erase(store.dirty_ids, id);
        if (std::find(store.deleted_ids.begin(), store.deleted_ids.end(), id) == store.deleted_ids.end())
          store.deleted_ids.push_back(id);
        // Removing A from [A, B, C] makes B the default; removing C leaves A.
        store.default_id = store.templates.front().id;
        return Change::write;
      },
      [&] { chart_defaults_clear_refs(app, id); });
}

base::Result<ChartTemplatesList> chart_templates_reorder(const platform::AppHandle& app,
                                                         const std::vector<std::string>& ids) {
  return run(app, [&](ChartTemplatesStore& store) -> base::Result<Change> {
    const auto refused = base::fail("The list has to include each of your chart defaults once.");
    if (ids.size() != store.templates.size()) return refused;
    std::vector<ChartTemplate> ordered;
    ordered.reserve(ids.size());
    std::set<std::string_view> given;
    // Equal lengths, known ids and no repeats together prove that `ids` is a reordering of the
    // list. For sets A and B, [A, A] has the right length but fails at the second insert, and [A,
    // C] fails at the lookup.
    for (const std::string& id : ids) {
      const ChartTemplate* set = find_set(store, id);
      if (set == nullptr || !given.insert(id).second) return refused;
      // Copied and not moved, because find_set still compares the ids in store.templates on the
      // following rounds.
      ordered.push_back(*set);
    }
    store.templates = std::move(ordered);
    // Sets that kept their place are marked too, so the whole list counts as changed.
    for (const ChartTemplate& t : store.templates) chart_templates_mark_dirty(store, t.id);
    // An empty list passes the checks when the store is empty as well, and front() needs an
    // element.
    store.default_id = ids.empty() ? std::nullopt : std::optional<std::string>(ids.front());
    return Change::write;
  });
}

base::Result<ChartTemplatesList> chart_templates_duplicate(const platform::AppHandle& app, const std::string& id) {
  return run(app, [&](ChartTemplatesStore& store) -> base::Result<Change> {
    const ChartTemplate* source = find_set(store, id);
    if (source == nullptr) return base::fail(std::string(kNoLongerSaved));
    // The copy is complete before the push_back below, which may reallocate the vector and leave
    // `source` dangling.
    ChartTemplate copy = new_set(copy_name(store, source->name), source->style, source->thumbnail);
    const std::string copy_id = copy.id;
    store.templates.push_back(std::move(copy));
    chart_templates_mark_dirty(store, copy_id);
    return Change::write;
  });
}

base::Result<ChartTemplatesList> chart_templates_ensure_first(const platform::AppHandle& app, const Json& style,
                                                              const std::optional<std::string>& thumbnail) {
  Json flat = chart_template_style_normalize(style);
  return run(app, [&](ChartTemplatesStore& store) -> base::Result<Change> {
    // This flag alone decides, not the number of sets: an unseeded store that already holds sets
    // still gets a new first one, and a seeded store is never given another.
    if (store.seeded) return Change::none;
    std::string name;
    for (uint64_t n = 1;; ++n) {
      name = "Default " + std::to_string(n);
      if (!name_taken(store, name)) break;
    }
    ChartTemplate first = new_set(name, std::move(flat), thumbnail ? chart_thumbnail_sanitize(*thumbnail) : "");
    const std::string first_id = first.id;
    store.templates.insert(store.templates.begin(), std::move(first));
    store.default_id = first_id;
    store.seeded = true;
    chart_templates_mark_dirty(store, first_id);
    return Change::write;
  });
}

}  // namespace pelnor::templates

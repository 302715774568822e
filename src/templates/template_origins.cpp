/*
 * Keeps and queries the records that tie a document to the template it was made from. Recording
 * goes through template_store_update, so the whole change is one load, edit and save; the queries
 * load the lists afresh and treat a failed load as no records. Position in the list carries
 * meaning: new records go to the end, and the queries rely on that to tell newer from older.
 */
#include "templates/template_origins.h"

#include <algorithm>
#include <filesystem>

#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/text.h"
#include "templates/template_store.h"

namespace pelnor::templates {

void template_origin_record(const platform::AppHandle& app, std::string_view kind, std::string_view target_text,
                            std::string_view template_id) {
  const std::string target(base::trim(target_text));
  if (target.empty() || base::trim(template_id).empty()) return;
  const int64_t now_ms = app::hub_runtime().clock().unix_ms();
  // Milliseconds become whole seconds, 5999 giving 5. A clock at or before zero gives 0, as a
  // negative number would turn into a huge unsigned one.
  const uint64_t at = now_ms > 0 ? static_cast<uint64_t>(now_ms / 1000) : 0;
  (void)template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    // Erasing first and appending later moves a remade document to the newest end instead of
    // leaving two records for it.
    std::erase_if(lists.origins, [&](const Origin& o) { return o.kind == kind && o.target == target; });
    Origin origin{std::string(kind), target, std::string(template_id), 0, {}, at};
    const auto pptx = std::ranges::find(lists.pptx, template_id, &PptxTemplate::id);
    // Points into lists.pptx, which stays valid because only the origins are changed below.
    const SharedFile* shared = pptx != lists.pptx.end() && pptx->shared_file ? &*pptx->shared_file : nullptr;
    auto google = std::ranges::find(lists.slides, template_id, &GoogleTemplate::id);
    if (google == lists.slides.end()) {
      google = std::ranges::find(lists.docs, template_id, &GoogleTemplate::id);
      if (google == lists.docs.end()) google = lists.slides.end();
    }
    const bool is_google = google != lists.slides.end() && google != lists.docs.end();
    if (is_google) {
      origin.guide_version = google->guide_version;
      if (shared) origin.template_sha = shared->sha256;
    } else if (shared) {
      origin.guide_version = shared->guide_version;
      origin.template_sha = shared->sha256;
    }
    lists.origins.push_back(std::move(origin));
    // With 401 records, 401 - 400 = 1 is dropped from the front, where the oldest stands.
    if (lists.origins.size() > kMaxOrigins)
      lists.origins.erase(lists.origins.begin(),
                          lists.origins.begin() + static_cast<std::ptrdiff_t>(lists.origins.size() - kMaxOrigins));
    return true;
  });
}

std::optional<OriginSummary> template_origin_find(const platform::AppHandle& app, std::string_view kind,
                                                  std::string_view target) {
  const auto lists = template_store(app).load();
  if (!lists) return std::nullopt;
  // Walks from the end, so the latest record is met first. The target is compared as passed, while
  // recording trims it.
  for (auto it = lists->origins.rbegin(); it != lists->origins.rend(); ++it) {
    if (it->kind == kind && it->target == target) return OriginSummary{it->template_id, it->template_sha, it->guide_version, it->at};
  }
  return std::nullopt;
}

std::vector<OriginDocument> template_origins_for_template(const platform::AppHandle& app, std::string_view template_id) {
  std::vector<OriginDocument> out;
  const auto lists = template_store(app).load();
  if (!lists) return out;
  for (const auto& o : lists->origins)
    if (o.template_id == template_id) out.push_back({o.kind, o.target, o.at});
  // Reversing puts later records first and the stable sort keeps that order within one second.
  // Stored A at 7, B at 7, C at 5 turn into C, B, A and then B, A, C.
  std::ranges::reverse(out);
  std::ranges::stable_sort(out, std::ranges::greater{}, &OriginDocument::at);
  return out;
}

// Different spellings of one path share a key when the path can be resolved, so recording and
// lookup must both go through here.
std::string file_origin_key(std::string_view path) {
  if (auto canonical = base::canonical_path_text(path)) return *canonical;
  return base::utf8_lossy(path);
}

}  // namespace pelnor::templates

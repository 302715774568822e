#pragma once
// A list of slide edits run against a deck in memory, each edit all or nothing: before an edit
// the package's part list is kept (the part bytes are shared, so this costs a list copy), and a
// failing edit puts it back exactly. The call never fails; every outcome is a per-edit report.
#include <cstdint>
#include <vector>

#include "base/json.h"
#include "office/package_edit.h"
#include "office/shape_ops.h"

namespace pelnor::office {

struct SlideEditOutcome {
  // One sorted object per edit: {edit, status "applied", ops, slide, slide_id, op?} or {edit,
  // status "failed", error, applied_before_failure?, note?}.
  std::vector<base::json::Json> results;
  std::vector<std::uint32_t> touched_slide_ids;  // first-seen order, each once
  std::vector<InsertedChart> inserted_charts;
  std::vector<ResizedPicture> resized_pictures;
  std::uint64_t failed = 0;
};

SlideEditOutcome pptx_apply_slide_edits(PptxPackage& package, const std::vector<base::json::Json>& edits);

}  // namespace pelnor::office

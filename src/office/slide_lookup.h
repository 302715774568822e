#pragma once
// Finding the slide an edit names, listing the deck's layouts in master order, choosing the
// layout of a new slide, and telling which layout a slide uses. Reading only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "office/package_edit.h"

namespace pelnor::office {

using pptx_file::SlideEntry;

struct LayoutEntry {
  std::string part;
  std::string name;    // cSld name; empty when none
  std::string type;    // the root's type; "cust" when none
  std::uint64_t number = 0;  // from 1 over the whole list
  std::uint64_t master = 0;  // from 1
  bool operator==(const LayoutEntry&) const = default;
};

// By id when one is given, else by number. Errors: those of the slide list, "the presentation
// has no slide with id <id>.", "the presentation has <n> slides; there is no slide <k>.", "name
// the slide: slide (its number) or slide_id.".
base::Result<SlideEntry> pptx_find_slide(const PptxPackage& package, std::optional<std::uint64_t> number,
                                         std::optional<std::uint32_t> id);
// The layouts of every master, masters in the presentation's order; never fails.
std::vector<LayoutEntry> pptx_list_layouts(const PptxPackage& package);
// A name (exact, then ignoring ASCII case), a type (ignoring ASCII case), or a number. Error:
// "no layout <value as JSON>; this deck has <"name", ...>.".
base::Result<LayoutEntry> pptx_choose_layout(const PptxPackage& package, const base::json::Json& layout);
// The target of the slide's first internal slideLayout relationship.
std::optional<std::string> pptx_slide_layout(const PptxPackage& package, std::string_view slide_part);
// The targets that the part's id list (sldMasterIdLst, sldLayoutIdLst) names through its
// relationships of the short type; all of them in relationship order when the list names none.
std::vector<std::string> pptx_id_list_targets(const PptxPackage& package, std::string_view part,
                                              std::string_view list_name, std::string_view short_type);

}  // namespace pelnor::office

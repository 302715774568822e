// Fuzzes the readers of presentation packages and office files: the package opener, the slide
// picture reader, the relationships and tags readers, the slide-map text scan, the Word package
// check and the chart payload decoder. The first byte chooses which one reads the rest.
// Checks: nothing crashes or reads out of bounds; recorded byte ranges lie inside the slide text;
// an opened package has its presentation part, keeps the limits and holds no part name twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fuzz/fuzz_target.h"
#include "office/office_saves.h"
#include "office/slide_map.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"

namespace pf = pelnor::pptx_file;

namespace fuzz_pptx_package_fuzz {

void check_range(const std::optional<pf::ByteRange>& r, std::size_t size) {
  if (r && (r->start > r->end || r->end > size)) std::abort();
}

}  // namespace fuzz_pptx_package_fuzz

FUZZ_TARGET(pptx_package_fuzz) {
  using namespace fuzz_pptx_package_fuzz;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0: {
      auto package = pf::pptx_package_open(rest);
      if (!package) return 0;
      if (!pf::pptx_package_bytes(*package, "ppt/presentation.xml")) std::abort();
      if (package->parts.size() > pf::kMaxEntries) std::abort();
      // No part name twice, ASCII case aside: other readers would take another of the two.
      std::unordered_set<std::string> names;
      for (const auto& part : package->parts) {
        std::string name = part.name;
        for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (!names.insert(std::move(name)).second) std::abort();
      }
      (void)pf::pptx_slide_id_list(*package);
      (void)pf::pptx_scan_slides(*package);
      break;
    }
    case 1: {
      auto pictures = pf::pptx_slide_pictures(rest);
      if (!pictures) return 0;
      for (const auto& p : *pictures) {
        check_range(p.blip, rest.size());
        check_range(p.src_rect, rest.size());
        check_range(p.nv_pr_empty, rest.size());
        check_range(p.cust_data_empty, rest.size());
        for (const auto& at : {p.nv_pr_end, p.cust_data_end, p.ext_lst})
          if (at && *at > rest.size()) std::abort();
      }
      break;
    }
    case 2:
      (void)pf::rels_parse(rest, "ppt/slides/slide1.xml");
      break;
    case 3:
      (void)pf::pptx_read_tags(rest);
      break;
    case 4: {
      const auto scan = pelnor::office::slide_text_scan(rest);
      for (const auto& s : scan.shapes)
        if (s.text.empty()) std::abort();
      break;
    }
    case 5:
      (void)pelnor::office::docx_check_document(rest);
      break;
    default:
      (void)pf::chart_payload_decode_base64(rest);
      break;
  }
  return 0;
}

// Fuzz target of the timing reader: any bytes parsed as XML, their root read as a slide's
// timing element against a fixed map of shape ids. Nothing may crash, hang or leak, and every
// effect must aim at a mapped shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slide-editor/pptx/read/timing/animation.h"

FUZZ_TARGET(pptx_timing) {
  using namespace quarvelin::pptx;
  auto root = pptx_xml_parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!root) return 0;
  static const ShapeTreeState* state = [] {
    auto* s = new ShapeTreeState();
    for (uint32_t id = 1; id <= 16; ++id) s->id_map.emplace(id, 1000 + id);
    return s;
  }();
  for (const auto& e : pptx_read_timing(*root, *state)) {
    if (e.shape_id < 1001 || e.shape_id > 1016) std::abort();
    if (e.repeat_count == 0 || e.duration_ms > kMaxAnimationMs || e.delay_ms > kMaxAnimationMs) std::abort();
  }
  return 0;
}

#pragma once
// An axis-aligned box on a slide or page in whole EMU (914400 to the inch): where a shape, a
// picture or a Google page element sits, unrotated. One type for every reader and editor of
// slides, so frames pass between them without conversion.
#include <cstdint>

namespace pelnor::pptx_file {

struct EmuFrame {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t cx = 0;  // width
  std::int64_t cy = 0;  // height
  bool operator==(const EmuFrame&) const = default;
};

}  // namespace pelnor::pptx_file

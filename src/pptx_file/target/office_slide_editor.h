#pragma once
// The office editor as a file commit's slide editor: it applies the commit's slide edits to the
// deck in memory and inspects the written deck.
#include "pptx_file/target/file_commit.h"

namespace pelnor::pptx_file::target {

SlideEditor office_slide_editor();

}  // namespace pelnor::pptx_file::target

#pragma once
// The bookkeeping around every edit of a package part: XML parts read into trees and written
// back, content types kept in step with the parts, relationships added and removed, parts
// copied and removed, and the slide size.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "office/xml_tree.h"
#include "pptx_file/package.h"

namespace pelnor::office {

using pptx_file::PptxPackage;

inline constexpr std::int64_t kDefaultSlideCx = 12192000;
inline constexpr std::int64_t kDefaultSlideCy = 6858000;

struct SlideSize {
  std::int64_t cx = kDefaultSlideCx;
  std::int64_t cy = kDefaultSlideCy;
  bool operator==(const SlideSize&) const = default;
};

// Errors: "the package has no <part>", "<part> is not UTF-8", "<part>: <parse message>".
base::Result<EditorXmlDocument> pptx_read_xml_part(const PptxPackage& package, std::string_view part);
// Stores the document (prolog, root, epilog) under the name, replacing or appending the part.
void pptx_write_xml_part(PptxPackage& package, std::string_view part, const EditorXmlDocument& document);
// The presentation's sldSz, or 12192000 x 6858000 when it cannot be read.
SlideSize pptx_slide_size(const PptxPackage& package);
// The same from ppt/presentation.xml as read (null when it cannot be).
SlideSize pptx_slide_size_of(const EditorXmlDocument* presentation);
// Removes the part, its relationships part and its Override; never fails.
void pptx_remove_part(PptxPackage& package, std::string_view part);
// A copy under the next free numbered name, with a copy of its relationships part and an
// Override of the same content type. Errors: "the package has no <part>", and those of the
// content-type writer.
base::Result<std::string> pptx_copy_part(PptxPackage& package, std::string_view part);
// A Default content type for an image extension (png jpg jpeg gif bmp svg tif tiff, any case).
// Error: "images of type .<ext> are not supported; use png, jpg, gif, bmp, svg or tiff.".
base::Status pptx_ensure_image_default(PptxPackage& package, std::string_view extension);
// The Id of a relationship of `source` with this short type ("image", "slide", ...) and target,
// reused when one exists, else added. Errors: "<rels part> is not UTF-8", the reading message
// of a relationships part that does not parse, and those of the .rels writer.
base::Result<std::string> pptx_add_relationship(PptxPackage& package, std::string_view source,
                                                std::string_view short_type, std::string_view target);
// Removes every relationship with that Id; nothing to do without a relationships part.
base::Status pptx_remove_relationship(PptxPackage& package, std::string_view source, std::string_view id);

// The last "/"-separated segment of a relationship type.
std::string_view rel_short_type(std::string_view rel_type);

}  // namespace pelnor::office

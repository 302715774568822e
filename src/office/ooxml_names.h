#pragma once
// The namespace and relationship-type URIs the editor writes into new markup (ECMA-376,
// transitional), each written out once.
#include <string_view>

namespace pelnor::office {

inline constexpr std::string_view kPresentationNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The default namespace of a .rels part.
inline constexpr std::string_view kPackageRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// A relationship's Type is this prefix followed by its short type ("image", "slide", ...).
inline constexpr std::string_view kRelTypePrefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline constexpr std::string_view kSlideContentType = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";

// The declaration that new parts start with, followed by CR LF.
inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

}  // namespace pelnor::office

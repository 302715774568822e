#pragma once
// Package parts the reader does not model, carried through as text: custom
// file properties and classification labels named by the package's own
// relationships, custom XML parts named by the presentation's, each with the
// parts its relationships name and its relationship part.
#include <string_view>
#include <vector>

#include "slide-editor/model/presentation.h"
#include "slide-editor/pptx/opc/package.h"

namespace quarvelin::pptx {

// The relationship types that keep a part (the full type text, compared exactly).
inline constexpr std::string_view kRelTypeCustomProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
inline constexpr std::string_view kRelTypeClassificationLabels =
    "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels";
inline constexpr std::string_view kRelTypeCustomXml =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml";

// At most this many parts are kept through the selecting relationships (their
// dependents come on top).
inline constexpr size_t kMaxRawParts = 400;

// Whether a part of this name may be kept raw: not empty, no "..", nothing
// under ppt/, not the core or application properties, not the content types.
bool opc_is_kept_raw_part(std::string_view name);

// The kept raw parts of a package, in order: the package's own relationships
// first, then the presentation part's.
std::vector<model::RawPart> pptx_collect_raw_parts(const OpcPackage& package, std::string_view presentation_part);

}  // namespace quarvelin::pptx

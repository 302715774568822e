/*
 * Builds the text of a package reader error by putting a fixed prefix, chosen by its kind, before
 * the message.
 */
#include "slide-editor/pptx/pptx_error.h"

namespace quarvelin::pptx {

std::string PptxError::display() const {
  switch (kind) {
    case PptxErrorKind::NotPptx: return "not a PPTX file: " + message;
    case PptxErrorKind::Unsupported: return "unsupported: " + message;
    case PptxErrorKind::WriteFailed: return "write failed: " + message;
    case PptxErrorKind::MalformedXml: return "malformed XML: " + message;
    case PptxErrorKind::Unreadable: return "could not read the file: " + message;
  }
  // Reached only by a kind outside the five above.
  return message;
}

}  // namespace quarvelin::pptx

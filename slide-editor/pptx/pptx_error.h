#pragma once
// The error of the whole package reader.
#include <cstdint>
#include <string>

namespace quarvelin::pptx {

enum class PptxErrorKind : uint8_t { NotPptx, Unsupported, WriteFailed, MalformedXml };

// A kind and a message.
struct PptxError {
  PptxErrorKind kind = PptxErrorKind::MalformedXml;
  std::string message;

  // "not a PPTX file: ", "unsupported: ", "write failed: " or "malformed XML: "
  // followed by the message.
  std::string display() const;
  bool operator==(const PptxError&) const = default;
};

}  // namespace quarvelin::pptx

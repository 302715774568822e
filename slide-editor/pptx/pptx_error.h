#pragma once
// The error of the whole package reader.
#include <cstdint>
#include <string>

namespace quarvelin::pptx {

// Unreadable: a read of the file failed (a read error of its disk), whatever the file holds.
enum class PptxErrorKind : uint8_t { NotPptx, Unsupported, WriteFailed, MalformedXml, Unreadable };

// A kind and a message.
struct PptxError {
  PptxErrorKind kind = PptxErrorKind::MalformedXml;
  std::string message;

  // "not a PPTX file: ", "unsupported: ", "write failed: ", "malformed XML: " or "could not read
  // the file: " followed by the message.
  std::string display() const;
  bool operator==(const PptxError&) const = default;
};

}  // namespace quarvelin::pptx

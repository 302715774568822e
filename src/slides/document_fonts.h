#pragma once
// The installed font files of the families a Word-type document names, so that a page can draw
// the document with them. The reply is little-endian: a u32 count, then each file as a u32
// length and its bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "documents/document_jobs.h"
#include "projects/presentations_state.h"

namespace pelnor::slides {

inline constexpr std::size_t kMaxFontNames = 24;
inline constexpr std::size_t kMaxRtfPieces = 48;
inline constexpr std::size_t kRtfFontTableWindow = 65'536;
inline constexpr std::uint64_t kMaxZipPartText = 16ull << 20;
inline constexpr std::uint64_t kMaxFontFileBytes = 40ull << 20;
inline constexpr std::uint64_t kMaxFontReplyBytes = 120ull << 20;

// Trimmed, apostrophes removed from both ends, trimmed again; appended unless empty or already
// listed (ASCII case ignored).
void font_names_add(std::vector<std::string>& list, std::string_view candidate);
// Every value after `marker` (an attribute name, "=" and a double quote) up to the next double
// quote, "&amp;" read as "&", through font_names_add. The XML is not parsed.
void xml_attribute_values_add(std::string_view text, std::string_view marker, std::vector<std::string>& list);
// The text of one ZIP member (its first 16 MiB), when it exists and is UTF-8.
std::optional<std::string> zip_part_text(std::string_view archive, std::string_view name);
// The family names a document uses, by its extension: docx, odt, rtf; none for others.
std::vector<std::string> document_font_names(const std::filesystem::path& path, std::string_view bytes);

// Where installed fonts are looked for: with WINDIR set, its Fonts folder and, with
// LOCALAPPDATA set, its Microsoft/Windows/Fonts; otherwise the font library's folders.
std::vector<std::filesystem::path> document_font_folders();
// The font files of the names' families, found in `folders`: a file's name key must begin with
// the family's, its name table must name the family (ID 16, then ID 1, ASCII case ignored);
// 40 MiB a file and 120 MiB in all, identical files once.
std::vector<std::string> installed_font_files(const std::vector<std::string>& names,
                                              const std::vector<std::filesystem::path>& folders);

// The reply body of a file list.
std::string font_reply_body(const std::vector<std::string>& files);

// What the document-fonts job needs: the two operations above.
documents::DocumentServices document_font_services();

// Command `document_fonts`. Errors: "That file is no longer in Recent files.", "<path> is not a
// document.", "Could not read <path>: <why>", "reading fonts failed: <why>".
base::Result<std::string> document_fonts(std::string_view preview_ref,
                                         projects::PresentationsState& state = projects::presentations_state());

}  // namespace pelnor::slides

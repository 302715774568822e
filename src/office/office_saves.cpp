/*
 * Stores the bytes an embedded editor hands back, choosing between replacing the target and
 * writing another file. The bytes are checked before they are written anywhere, and a failed step
 * returns its error before the later ones run. Decks and .docx files are also compared with the
 * stored file: when replacing would lose something, the bytes go to a new file and the target
 * stays. A copy path given by the caller skips both that comparison and the backup.
 */
#include "office/office_saves.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include "base/fs.h"
#include "base/text.h"
#include "base/zip.h"
#include "documents/copy_path.h"
#include "documents/daily_backup.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"

namespace pelnor::office {

namespace fs = std::filesystem;

namespace {

// The signature of a ZIP local file header. An archive without entries starts with other bytes and
// so does not pass.
constexpr std::string_view kZipSignature("PK\x03\x04", 4);

bool zip_signature(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == kZipSignature; }

std::string file_name(const fs::path& path) { return base::path_text(path.filename()); }

// The fallback serves a path without a file name. Name bytes that are not UTF-8 are replaced, so a
// copy's stem can differ from the target's.
std::string stem_or(const fs::path& target, std::string_view fallback) {
  std::string stem = base::utf8_lossy(target.stem().string());
  return stem.empty() ? std::string(fallback) : stem;
}

bool is_regular(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Replaces a file in one step; a link at the name is followed, so the user's file is replaced.
// A file Hub may not replace (read-only, immutable, another user's in a shared folder) is left as
// it is, looked at again right before the rename, as an editor refuses to save over it.
base::Status replace_file(const fs::path& path, std::string_view bytes) {
  base::WriteReport report;
  auto written = base::write_file_atomic(path, bytes, {.follow_link = true, .refuse_protected = true, .report = &report});
  // Only a refusal to replace a protected file gets the added words; other write errors go back
  // unchanged.
  if (!written && report.refused) return base::fail(*report.refused + "; nothing was written.");
  return written;
}

// Writes the bytes as a new "(edited)" copy beside the target: each name is created only when
// nothing is there, so two saves at once never pick the same copy.
base::Result<fs::path> write_edited_copy(const fs::path& target, std::string_view default_stem, std::string_view ext,
                                         std::string_view bytes) {
  // Ends at the first free name or at an error other than EEXIST. With "Deck (edited).pptx"
  // present, n = 1 fails with EEXIST and n = 2 creates "Deck (edited 2).pptx". Asking first
  // whether a name is free would leave a gap in which another save could take it.
  for (std::uint64_t n = 1;; ++n) {
    const fs::path copy = edited_copy_path(target, default_stem, ext, n);
    auto created = base::create_new_file(copy, bytes);
    if (created) return copy;
    if (created.error() != EEXIST)
      return base::fail(fmt::format("could not create {}: {}", base::path_text(copy), base::errno_text(created.error())));
  }
}

base::Result<std::string> read_target(const fs::path& target) { return pptx_file::read_deck_file(target); }

documents::ChartPayload payload_of(const pptx_file::ChartPictureData& p) {
  using documents::ChartPayload;
  // Both payloads are tested before either alone, or a picture with both would be reported as
  // Tags. Missing is a marked picture with neither payload, None an unmarked one.
  if (p.tags_payload && p.png_payload) return ChartPayload::TagsAndPng;
  if (p.tags_payload) return ChartPayload::Tags;
  if (p.png_payload) return ChartPayload::Png;
  return p.marked ? ChartPayload::Missing : ChartPayload::None;
}

std::vector<documents::ChartEntry> chart_entries(const std::vector<pptx_file::ChartPictureData>& pictures) {
  std::vector<documents::ChartEntry> out;
  out.reserve(pictures.size());
  for (const auto& p : pictures)
    out.push_back({static_cast<std::uint32_t>(p.picture.slide_number), p.picture.slide_id, p.picture.shape_id,
                   p.picture.name, payload_of(p)});
  return out;
}

// editor_output only chooses the wording when the package does not open, which tells a bad editor
// result from a bad stored deck. Errors of the slide scan read the same for both.
base::Result<std::vector<documents::ChartEntry>> deck_charts(std::string_view bytes, bool editor_output) {
  auto package = pptx_file::pptx_package_open(bytes);
  if (!package) {
    if (editor_output) return base::fail("The editor produced an unreadable file: " + package.error());
    return std::unexpected(std::move(package.error()));
  }
  auto pictures = BASE_TRY(pptx_file::pptx_scan_slides(*package));
  return chart_entries(pictures);
}

}  // namespace

SaveReply office_save_result(const fs::path& path, bool copy, std::string message) {
  return SaveReply{base::path_text(path), copy, std::move(message)};
}

std::string join_or_list(const std::vector<std::string>& labels) {
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out += i + 1 == labels.size() ? " or " : ", ";
    out += labels[i];
  }
  return out;
}

// Both 0 and 1 give the name without a number. A bare "Report.docx" has no parent path and yields
// "./Report (edited).docx".
fs::path edited_copy_path(const fs::path& target, std::string_view default_stem, std::string_view ext, std::uint64_t n) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string stem = stem_or(target, default_stem);
  if (n <= 1) return folder / fmt::format("{} (edited).{}", stem, ext);
  return folder / fmt::format("{} (edited {}).{}", stem, n, ext);
}

base::Result<documents::WordPackageView> docx_check_document(std::string_view bytes) {
  return documents::read_word_package(bytes);
}

base::Result<SaveReply> office_save_xlsx(const fs::path& target, const fs::path& backup_folder, std::string_view bytes,
                                         base::Clock& clock) {
  constexpr const char* kNotWorkbook = "The editor didn't produce a .xlsx file.";
  if (!zip_signature(bytes)) return base::fail(kNotWorkbook);
  // A cut-off or damaged file from the editor must not replace a good workbook.
  auto zip = base::ZipArchive::open_bytes(bytes);
  if (!zip || !zip->find("[Content_Types].xml")) return base::fail(kNotWorkbook);
  // The backup sits between the checks and the replacement: refused bytes make no backup, and a
  // failed backup ends the save while the old workbook is still in place.
  BASE_TRY_VOID(documents::daily_backup(target, backup_folder, "Workbook", "xlsx", std::nullopt, clock));
  BASE_TRY_VOID(replace_file(target, bytes));
  return office_save_result(target, false, "Saved");
}

base::Result<SaveReply> office_save_pptx(const fs::path& target, const std::optional<fs::path>& copy_path,
                                         const fs::path& backup_folder, std::string_view bytes, base::Clock& clock) {
  constexpr const char* kNotDeck = "The editor didn't produce a .pptx file.";
  // The target is left alone here, so nothing is backed up or compared, and an existing copy is
  // replaced. The package still has to open, because a cut-off file can carry the right signature.
  if (copy_path) {
    if (!zip_signature(bytes)) return base::fail(kNotDeck);
    if (!documents::pptx_copy_path_accepted(target, *copy_path))
      return base::fail(
          fmt::format("{} is not a copy of {}.", base::path_text(*copy_path), base::path_text(target)));
    if (auto opened = pptx_file::pptx_package_open(bytes); !opened)
      return base::fail("The editor produced an unreadable file: " + opened.error());
    BASE_TRY_VOID(replace_file(*copy_path, bytes));
    return office_save_result(*copy_path, true, fmt::format("Saved to \u201c{}\u201d", file_name(*copy_path)));
  }
  // Runs before the bytes are checked, so a backup may be made even when the save is then refused
  // or goes to a copy. A target that is not a regular file is not backed up.
  if (is_regular(target))
    BASE_TRY_VOID(documents::daily_backup(target, backup_folder, "Presentation", "pptx", std::nullopt, clock));
  if (!zip_signature(bytes)) return base::fail(kNotDeck);
  const std::string old_bytes = BASE_TRY(read_target(target));
  // The stored deck has to open too: without its charts nothing can show what would be lost, so
  // the save ends with that error and the target stays.
  const auto old_charts = BASE_TRY(deck_charts(old_bytes, false));
  const auto new_charts = BASE_TRY(deck_charts(bytes, true));
  const auto lost = documents::pptx_lost_charts(old_charts, new_charts);
  if (lost.empty()) {
    BASE_TRY_VOID(replace_file(target, bytes));
    return office_save_result(target, false, "Saved");
  }
  const fs::path copy = BASE_TRY(write_edited_copy(target, "Presentation", "pptx", bytes));
  std::string labels;
  for (std::size_t i = 0; i < lost.size(); ++i) labels += (i ? ", " : "") + lost[i];
  const bool one = lost.size() == 1;
  return office_save_result(
      copy, true,
      fmt::format("Saved as \u201c{}\u201d. {} Halvestrom chart{} would have lost {} chart data ({}), so the original "
                  "was left unchanged.",
                  file_name(copy), lost.size(), one ? "" : "s", one ? "its" : "their", labels));
}

base::Result<SaveReply> office_save_docx(const fs::path& target, const std::optional<fs::path>& copy_path,
                                         const fs::path& backup_folder, std::string_view bytes, base::Clock& clock) {
  // Checked ahead of the branches, since a copy, a replacement and a converted file all take these
  // bytes. The view is used again for the comparison below.
  auto next = docx_check_document(bytes);
  if (!next) return base::fail("The editor produced an unreadable file: " + next.error());
  if (copy_path) {
    if (!documents::docx_copy_path_accepted(target, *copy_path))
      return base::fail(
          fmt::format("{} is not a copy of {}.", base::path_text(*copy_path), base::path_text(target)));
    BASE_TRY_VOID(replace_file(*copy_path, bytes));
    return office_save_result(*copy_path, true, fmt::format("Saved to \u201c{}\u201d", file_name(*copy_path)));
  }
  // Lower case, so that "Report.DOCX" is handled as a .docx and not as another format.
  const std::string ext = base::ascii_lower(base::utf8_lossy(target.extension().string()));
  if (ext == ".docx") {
    const std::string old_bytes = BASE_TRY(read_target(target));
    std::optional<documents::WordPackageView> old;
    // Unlike with a deck, stored bytes that are no readable Word package do not end the save: old
    // stays empty and is compared as such.
    if (auto checked = docx_check_document(old_bytes)) old = std::move(*checked);
    const auto lost = documents::docx_lost_features(old, *next);
    if (!lost.empty()) {
      const fs::path copy = BASE_TRY(write_edited_copy(target, "Document", "docx", bytes));
      return office_save_result(copy, true,
                                fmt::format("Saved as \u201c{}\u201d. The editor doesn't keep {} yet, so the original "
                                            "was left unchanged.",
                                            file_name(copy), join_or_list(lost)));
    }
    // Reached only when nothing would be lost, so a save to an "(edited)" copy makes no backup.
    // The bytes read for the comparison are handed over as the old content.
    BASE_TRY_VOID(documents::daily_backup(target, backup_folder, "Document", "docx", old_bytes, clock));
    BASE_TRY_VOID(replace_file(target, bytes));
    return office_save_result(target, false, "Saved");
  }
  // .doc, .odt, .rtf: the original stays; the .docx goes beside it, or to an "(edited)" copy
  // when that name is taken.
  fs::path destination = target;
  // "Report.odt" becomes "Report.docx" in the same folder. If that file exists, creation fails
  // with EEXIST, it is kept, and the bytes go to "Report (edited).docx".
  destination.replace_extension("docx");
  auto created = base::create_new_file(destination, bytes);
  if (!created) {
    if (created.error() != EEXIST)
      return base::fail(
          fmt::format("could not create {}: {}", base::path_text(destination), base::errno_text(created.error())));
    destination = BASE_TRY(write_edited_copy(target, "Document", "docx", bytes));
  }
  const std::string original = ext == ".doc"   ? "original .doc file"
                               : ext == ".odt" ? "original .odt file"
                               : ext == ".rtf" ? "original .rtf file"
                                               : "original";
  return office_save_result(destination, true,
                            fmt::format("Saved as \u201c{}\u201d. The {} was left unchanged.", file_name(destination),
                                        original));
}

// Each saver owns its bytes and lends them out as a view for the length of the call. No clock is
// passed, so the default real clock applies.
documents::DocumentServices office_document_services() {
  documents::DocumentServices s;
  s.office_save_xlsx = [](const fs::path& target, const fs::path& backups, std::string bytes) {
    return office_save_xlsx(target, backups, bytes);
  };
  s.office_save_pptx = [](const fs::path& target, const std::optional<fs::path>& copy, const fs::path& backups,
                          std::string bytes) { return office_save_pptx(target, copy, backups, bytes); };
  s.office_save_docx = [](const fs::path& target, const std::optional<fs::path>& copy, const fs::path& backups,
                          std::string bytes) { return office_save_docx(target, copy, backups, bytes); };
  s.pptx_package_open = [](std::string bytes) -> base::Result<documents::PptxPackage> {
    auto package = BASE_TRY(pptx_file::pptx_package_open(bytes));
    // Each part is copied into a string of its own, because bytes and package end with this call.
    documents::PptxPackage out;
    // Lookups find the first part of a name.
    for (const auto& part : package.parts) out.parts.emplace(part.name, std::string(part.view()));
    return out;
  };
  return s;
}

}  // namespace pelnor::office

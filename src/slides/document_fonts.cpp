/*
 * Finds the family names a Word-type document mentions and packs the installed font files that
 * carry them into one reply. document_fonts resolves the reference and checks the path on the
 * calling thread, then blocks while a job runs; the job is given document_font_names and
 * installed_font_files through DocumentServices, and font_reply_body packs what it returns. Names
 * are picked out by plain text scans, so a name is only a candidate until installed_font_files
 * meets a file whose name table has it. The scans add through font_names_add, whose order decides
 * which names stay when the list is cut.
 */
#include "slides/document_fonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "app/hub_runtime.h"
#include "base/async.h"
#include "base/fs.h"
#include "base/text.h"
#include "base/zip.h"
#include "documents/document_kind.h"
#include "mcp/name_key.h"
#include "projects/document_path.h"
#include "slide-editor/fonts/fontdb/scan.h"
#include "slide-editor/fonts/fontdb/sfnt.h"
#include "slides/font_files.h"

namespace pelnor::slides {

namespace fs = std::filesystem;

namespace {

std::string_view trim_apostrophes(std::string_view s) {
  while (s.starts_with('\'')) s.remove_prefix(1);
  while (s.ends_with('\'')) s.remove_suffix(1);
  return s;
}

// Reads the names between the font table's semicolons. In \fonttbl{\f0\fswiss Arial;}{\f1 Times
// New Roman;} the first piece loses everything up to its last brace, then the word \f0\fswiss, and
// leaves Arial; the second loses "}{" and \f1 and leaves Times New Roman. The table's end is not
// looked for: the window and the piece limit bound the scan.
void rtf_font_names_add(std::string_view bytes, std::vector<std::string>& list) {
  const std::string text = base::utf8_lossy(bytes);
  const auto start = text.find("\\fonttbl");
  if (start == std::string::npos) return;
  std::size_t end = std::min(text.size(), start + kRtfFontTableWindow);
  // Never end inside a character: back up over continuation bytes.
  while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string_view table = std::string_view(text).substr(start, end - start);
  for (std::size_t piece_count = 0; piece_count < kMaxRtfPieces; ++piece_count) {
    const auto semicolon = table.find(';');
    std::string_view piece = table.substr(0, semicolon);
    if (const auto brace = piece.find_last_of("{}"); brace != std::string_view::npos) piece.remove_prefix(brace + 1);
    std::string joined;
    std::size_t at = 0;
    while (at < piece.size()) {
      // Words are separated by Unicode white space.
      std::size_t word_start = at;
      while (word_start < piece.size()) {
        const auto d = base::decode_utf8_at(piece, word_start);
        if (!base::is_white_space(d.scalar)) break;
        word_start += d.length;
      }
      std::size_t word_end = word_start;
      while (word_end < piece.size()) {
        const auto d = base::decode_utf8_at(piece, word_end);
        if (base::is_white_space(d.scalar)) break;
        word_end += d.length;
      }
      const std::string_view word = piece.substr(word_start, word_end - word_start);
      if (!word.empty() && !word.starts_with('\\')) {
        if (!joined.empty()) joined += ' ';
        joined += word;
      }
      at = word_end;
    }
    font_names_add(list, joined);
    // The text after the last semicolon has been added as a piece too before the loop ends here.
    if (semicolon == std::string_view::npos) break;
    table.remove_prefix(semicolon + 1);
  }
}

// Whether a face of the font data names the family (ID 16 records before ID 1).
bool font_names_family(std::string_view data, std::string_view family) {
  const std::uint32_t faces = quarvelin::fonts::font_face_count(data);
  for (std::uint32_t i = 0; i < faces; ++i) {
    const auto font = quarvelin::fonts::FontRef::parse(data, i);
    if (!font) continue;
    // ID 16 is the typographic family and ID 1 the older one, which may include the weight: a
    // light face can have "Example" in 16 and "Example Light" in 1, and either name finds it.
    for (const std::uint16_t id : {std::uint16_t{16}, std::uint16_t{1}}) {
      for (const auto& record : quarvelin::fonts::name_records(*font, id)) {
        const auto text = quarvelin::fonts::decode_name(record);
        if (text && base::equals_ignore_ascii_case(*text, family)) return true;
      }
    }
  }
  return false;
}

std::string file_stem_text(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Low byte first whatever the machine's byte order: 258 is written as 02 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The first spelling and place are kept: after "Arial", a later "ARIAL" adds nothing.
// document_font_names relies on that order when it cuts the list.
void font_names_add(std::vector<std::string>& list, std::string_view candidate) {
  const std::string_view name = base::trim(trim_apostrophes(base::trim(candidate)));
  if (name.empty()) return;
  for (const auto& listed : list)
    if (base::equals_ignore_ascii_case(listed, name)) return;
  list.emplace_back(name);
}

void xml_attribute_values_add(std::string_view text, std::string_view marker, std::vector<std::string>& list) {
  std::size_t at = 0;
  for (;;) {
    const auto found = text.find(marker, at);
    if (found == std::string_view::npos) return;
    const std::size_t value_start = found + marker.size();
    const auto quote = text.find('"', value_start);
    if (quote == std::string_view::npos) return;
    std::string value(text.substr(value_start, quote - value_start));
    // The step past each "&" just written keeps a value from being unescaped twice: "&amp;amp;"
    // becomes "&amp;", not "&".
    for (std::size_t amp = 0; (amp = value.find("&amp;", amp)) != std::string::npos; ++amp) value.replace(amp, 5, "&");
    font_names_add(list, value);
    at = quote;
  }
}

std::optional<std::string> zip_part_text(std::string_view archive, std::string_view name) {
  auto zip = base::ZipArchive::open_bytes(archive);
  if (!zip) return std::nullopt;
  const auto index = zip->find(name);
  if (!index) return std::nullopt;
  auto entry = zip->open_entry(*index);
  if (!entry) return std::nullopt;
  base::ZipRead read = entry->read_bounded(kMaxZipPartText);
  if (read.error) return std::nullopt;
  if (read.over(kMaxZipPartText)) read.bytes.resize(kMaxZipPartText);
  std::string text(read.bytes.begin(), read.bytes.end());
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::vector<std::string> document_font_names(const fs::path& path, std::string_view bytes) {
  const std::string ext = documents::path_extension(path.string()).value_or("");
  std::vector<std::string> list;
  if (ext == "docx") {
    for (const char* member : {"word/fontTable.xml", "word/theme/theme1.xml", "word/styles.xml"}) {
      const auto text = zip_part_text(bytes, member);
      if (!text) continue;
      // One marker is searched through the whole part before the next, so the names of the font
      // table come ahead of those of the theme and the styles.
      for (const char* marker : {"w:name=\"", "typeface=\"", "w:ascii=\""}) xml_attribute_values_add(*text, marker, list);
    }
  } else if (ext == "odt") {
    for (const char* member : {"styles.xml", "content.xml"}) {
      if (const auto text = zip_part_text(bytes, member)) xml_attribute_values_add(*text, "svg:font-family=\"", list);
    }
  } else if (ext == "rtf") {
    rtf_font_names_add(bytes, list);
  }
  // Names such as "+mn-lt" point to a theme font and are no family. They go before the cut, so
  // that they take none of the places.
  std::erase_if(list, [](const std::string& name) { return name.empty() || name.starts_with('+'); });
  if (list.size() > kMaxFontNames) list.resize(kMaxFontNames);
  return list;
}

std::vector<fs::path> document_font_folders() {
  const char* windir = std::getenv("WINDIR");
  if (windir == nullptr) return quarvelin::fonts::font_directories();
  std::vector<fs::path> folders{std::string(windir) + "/Fonts"};
  if (const char* local = std::getenv("LOCALAPPDATA")) folders.emplace_back(std::string(local) + "/Microsoft/Windows/Fonts");
  return folders;
}

std::vector<std::string> installed_font_files(const std::vector<std::string>& names, const std::vector<fs::path>& folders) {
  std::vector<fs::path> candidates;
  for (const auto& folder : folders) font_files_collect(folder, 0, candidates);
  std::vector<std::string> keys;
  keys.reserve(candidates.size());
  // keys[i] belongs to candidates[i], so neither list may be sorted or filtered alone from here
  // on.
  for (const auto& c : candidates) keys.push_back(mcp::name_key(base::utf8_lossy(file_stem_text(c))));

  std::vector<std::string> files;
  std::uint64_t total = 0;
  for (const auto& name : names) {
    const std::string key = mcp::name_key(name);
    // An empty key is a prefix of every key, and would have every candidate opened and read.
    if (key.empty()) continue;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      // The prefix is a cheap first filter that lets one family bring several files, such as its
      // bold and italic ones; the name table check below drops other families whose file names
      // begin alike.
      if (!keys[i].starts_with(key)) continue;
      struct stat st {};
      if (::stat(candidates[i].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      const auto size = static_cast<std::uint64_t>(st.st_size);
      // Sizes are tested before the read to spare loading, and again after it because the file may
      // have changed. A file that does not fit is passed over without ending the search: with 100
      // MiB taken, one of 30 MiB is skipped and a later one of 15 MiB still goes in.
      if (size > kMaxFontFileBytes || total + size > kMaxFontReplyBytes) continue;
      auto data = base::read_file_bounded(candidates[i], kMaxFontFileBytes);
      if (!data || total + data->size() > kMaxFontReplyBytes) continue;
      if (!font_names_family(*data, name)) continue;
      // The same font can be met under two names or in two folders; its bytes are sent and counted
      // once.
      if (std::find(files.begin(), files.end(), *data) != files.end()) continue;
      total += data->size();
      files.push_back(std::move(*data));
    }
  }
  return files;
}

std::string font_reply_body(const std::vector<std::string>& files) {
  // Four bytes for the count, then four more than its length for each file: files of 10 and 20
  // bytes make 4 + 14 + 24 = 42. The lengths fit a u32 because installed_font_files takes no file
  // above 40 MiB.
  std::uint64_t size = 4;
  for (const auto& f : files) size += 4 + f.size();
  std::string out;
  out.reserve(size);
  put_u32(out, static_cast<std::uint32_t>(files.size()));
  for (const auto& f : files) {
    put_u32(out, static_cast<std::uint32_t>(f.size()));
    out += f;
  }
  return out;
}

documents::DocumentServices document_font_services() {
  documents::DocumentServices services;
  services.document_font_names = document_font_names;
  // The folders are worked out at each call, although the services object itself is built once.
  services.installed_font_files = [](const std::vector<std::string>& names) {
    return installed_font_files(names, document_font_folders());
  };
  return services;
}

base::Result<std::string> document_fonts(std::string_view preview_ref, projects::PresentationsState& state) {
  if (preview_ref.starts_with("pptx-file:")) preview_ref.remove_prefix(10);
  const auto path = projects::recent_document_path(preview_ref, state);
  if (!path) return base::fail("That file is no longer in Recent files.");
  if (!documents::is_word_document_path(*path)) return base::fail(*path + " is not a document.");
  base::Runtime& runtime = app::hub_runtime().async();
  if (runtime.stopped()) return base::fail("reading fonts failed: the runtime shut down");
  // The job owns its copy of the path and holds no reference to this call's locals.
  std::function<base::Result<std::string>()> job = [target = fs::path(*path)]() -> base::Result<std::string> {
    static const documents::DocumentServices services = document_font_services();
    const auto files = BASE_TRY(documents::document_fonts_job(services, target));
    return font_reply_body(files);
  };
  auto outcome = runtime.block_on(documents::run_document_job<std::string>(runtime, std::move(job)));
  return documents::job_result(std::move(outcome), "reading fonts failed: ");
}

}  // namespace pelnor::slides

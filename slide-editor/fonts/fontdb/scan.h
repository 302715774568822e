#pragma once
// The system font scan: the font folders, and the catalogue of (family, style, file) built
// from the table directory and name table of every installed font file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fs.h"
#include "slide-editor/fonts/fontdb/sfnt.h"

namespace quarvelin::fonts {

struct FontDatabase;

inline constexpr std::uint64_t kScanEntryLimit = 200'000;
inline constexpr unsigned kScanMaxDepth = 12;
inline constexpr std::uint32_t kMaxNameTableSize = 1'048'576;

// The folders a scan of the font folders visits: the roots, then what the scan adds below them
// (to kScanMaxDepth), each once by its canonical path, the last added first.
class FontFolderWalk {
 public:
  struct Folder {
    std::filesystem::path dir;
    unsigned depth = 0;
  };
  explicit FontFolderWalk(const std::vector<std::filesystem::path>& roots) {
    for (const auto& d : roots) stack_.push_back({d, 0});
  }
  // The next folder not visited yet; nothing at the end.
  std::optional<Folder> next();
  // A folder found in `parent`; deeper than kScanMaxDepth it is left out.
  void below(const Folder& parent, std::filesystem::path dir) {
    if (parent.depth + 1 <= kScanMaxDepth) stack_.push_back({std::move(dir), parent.depth + 1});
  }

 private:
  std::vector<Folder> stack_;
  std::set<std::filesystem::path> visited_;
};

// The font folders, in order, without later duplicates. With WINDIR set: $WINDIR/Fonts;
// otherwise the usual Linux folders (/usr/share/fonts, /usr/local/share/fonts,
// $XDG_DATA_HOME/fonts or ~/.local/share/fonts, ~/.fonts). With LOCALAPPDATA set, its
// Microsoft/Windows/Fonts and Microsoft/FontCache/4/CloudFonts follow; then the ":"-separated
// folders of PELNOR_FONT_DIRS.
std::vector<std::filesystem::path> font_directories();

// Walks the database's folders and replaces its catalogue; never fails.
void font_scan_system(FontDatabase& db);

// Whether a file name's extension makes it a font file candidate (ttf, otf, ttc, otc in any
// ASCII case). The extension is the file system library's: from the last '.', which is not the
// name's first character.
bool is_font_file_name(std::string_view file_name);

// A font file opened without following a link and without blocking: a regular file whose
// size lies in [min_size, max_size]; anything else (link, FIFO, device, folder) gives nothing.
struct OpenFontFile {
  base::UniqueFd fd;
  std::uint64_t size = 0;
};
std::optional<OpenFontFile> open_font_file(const std::filesystem::path& path, std::uint64_t min_size,
                                           std::uint64_t max_size);

// Exactly `count` bytes from `offset`; nothing when the file ends first or a read fails.
std::optional<std::string> file_read_at(int fd, std::uint64_t offset, std::size_t count);

// The whole of a font file as open_font_file accepts it; nothing otherwise.
std::optional<std::string> read_font_file(const std::filesystem::path& path, std::uint64_t min_size,
                                          std::uint64_t max_size);

// The (family, style) pairs of the face whose table directory starts at `offset`: the face's
// names, then its legacy pair when it has one; none for a face without outlines or names.
std::vector<std::pair<std::string, std::string>> font_file_face_names(int fd, std::uint32_t offset);

}  // namespace quarvelin::fonts

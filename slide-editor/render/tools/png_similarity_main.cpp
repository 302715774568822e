// pelnor-png-similarity BEFORE_DIR AFTER_DIR: for each slide-NNN.png of BEFORE_DIR, how alike
// the picture of the same name in AFTER_DIR is, one line "NAME SIMILARITY" each.
//
// Similarity is the share of pixels that look the same: a pixel differs when one of its red,
// green, blue or alpha channels moves by more than 24 (of 255), which antialiasing noise and
// rounding of colours do not reach but a moved edge, a changed weight or a changed colour do.
// A picture missing, unreadable or of another size has similarity 0.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/image.h"

namespace {

constexpr int kChannelTolerance = 24;

std::optional<base::Image> read_png(const std::filesystem::path& path) {
  const auto bytes = base::read_file(path, std::uint64_t{1} << 30);
  if (!bytes) return std::nullopt;
  auto image = base::decode_png({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!image) return std::nullopt;
  return std::move(*image);
}

double similarity(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto x = read_png(a), y = read_png(b);
  if (!x || !y || x->width != y->width || x->height != y->height || x->rgba.size() != y->rgba.size()) return 0;
  const std::size_t pixels = x->rgba.size() / 4;
  if (pixels == 0) return 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 4; ++c) {
      if (std::abs(int{x->rgba[4 * i + c]} - int{y->rgba[4 * i + c]}) > kChannelTolerance) {
        ++differing;
        break;
      }
    }
  }
  return 1.0 - static_cast<double>(differing) / static_cast<double>(pixels);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pelnor-png-similarity BEFORE_DIR AFTER_DIR\n", stderr);
    return 1;
  }
  const std::filesystem::path before = argv[1], after = argv[2];
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(before, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("slide-") && name.ends_with(".png")) names.push_back(name);
  }
  if (ec) {
    std::fprintf(stderr, "cannot list %s: %s\n", before.c_str(), ec.message().c_str());
    return 2;
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) std::printf("%s %.4f\n", name.c_str(), similarity(before / name, after / name));
  return 0;
}

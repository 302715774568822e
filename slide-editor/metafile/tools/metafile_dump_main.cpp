// metafile_dump FILE [--crop l,t,r,b] [--png OUT --width PX]: the canonical text form of a
// metafile picture on standard output; --png also paints it as the slide renderer does.
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/image.h"
#include "slide-editor/metafile/dump.h"
#include "slide-editor/render/metafile/metafile_picture.h"

// Returns 2 for wrong arguments and 1 when the file cannot be opened or the picture cannot be
// painted or encoded. The file is read whole, because the dump and the painter both work on the
// same bytes.
int main(int argc, char** argv) {
  using namespace quarvelin;
  std::string file, png;
  std::optional<std::array<float, 4>> crop;
  std::uint32_t width = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--crop" && i + 1 < argc) {
      std::array<float, 4> c{};
      // sscanf returns how many numbers it converted, so fewer than four is an error. The ++i
      // consumes the value so that it is not taken for a file name.
      if (std::sscanf(argv[++i], "%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3]) != 4) {
        std::fputs("--crop wants l,t,r,b\n", stderr);
        return 2;
      }
      crop = c;
    } else if (a == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (a == "--width" && i + 1 < argc) {
      width = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (file.empty()) {
      // The first argument that is no option is the file; a second one is an error.
      file = a;
    } else {
      std::fputs("usage: metafile_dump FILE [--crop l,t,r,b] [--png OUT --width PX]\n", stderr);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs("usage: metafile_dump FILE [--crop l,t,r,b] [--png OUT --width PX]\n", stderr);
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fmt::print(stderr, "cannot read {}\n", file);
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Passing the text as an argument keeps any braces in it from being read as format fields. It is
  // printed before painting, so the dump appears even when painting fails.
  fmt::print("{}", metafile::metafile_dump_text(bytes, crop));
  if (!png.empty()) {
    const auto image = render::render_metafile_picture(bytes, width);
    if (!image) {
      std::fputs("nothing to paint\n", stderr);
      return 1;
    }
    const auto encoded = base::encode_png(*image);
    if (!encoded) {
      fmt::print(stderr, "{}\n", encoded.error());
      return 1;
    }
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(encoded->data()),
                                               static_cast<std::streamsize>(encoded->size()));
  }
  return 0;
}

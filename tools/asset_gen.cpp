// Builds the web asset table from a front-end folder: every file Brotli-compressed into one
// blob, script hashes for the pages' policy, and nonce placeholders in the pages' script
// elements. Writes <out>/web_assets.bin and <out>/web_assets_table.cpp (the table, linking
// the blob in as data).
//   pelnor_asset_gen <front-end folder> <out folder>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlaceholder = "__PELNOR_SCRIPT_NONCE__";

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "pelnor_asset_gen: %s\n", message.c_str());
  std::exit(1);
}

std::string hash_source(std::string_view bytes) {
  const auto digest = base::sha256(bytes);
  return "'sha256-" + base::base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "'";
}

std::string lower(std::string_view s) { return base::ascii_lower(s); }

// Hashes each inline script (in document order) and puts the nonce placeholder into every
// script element that has none.
std::string prepare_page(const std::string& page, std::vector<std::string>& hashes) {
  std::string out;
  const std::string low = lower(page);
  std::size_t pos = 0;
  for (;;) {
    const auto open = low.find("<script", pos);
    if (open == std::string::npos) break;
    const char after = open + 7 < low.size() ? low[open + 7] : '>';
    if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r' && after != '/') {
      out.append(page, pos, open + 7 - pos);
      pos = open + 7;
      continue;
    }
    const auto tag_end = low.find('>', open);
    if (tag_end == std::string::npos) break;
    const std::string tag = low.substr(open, tag_end - open);
    const auto close = low.find("</script", tag_end);
    out.append(page, pos, open + 7 - pos);
    if (tag.find("nonce=") == std::string::npos) out += " nonce=\"" + std::string(kPlaceholder) + "\"";
    out.append(page, open + 7, tag_end + 1 - (open + 7));
    pos = tag_end + 1;
    const bool has_src = tag.find(" src=") != std::string::npos || tag.find("\tsrc=") != std::string::npos ||
                         tag.find("\nsrc=") != std::string::npos;
    if (!has_src && close != std::string::npos) hashes.push_back(hash_source(std::string_view(page).substr(pos, close - pos)));
  }
  out.append(page, pos, std::string::npos);
  return out;
}

std::string brotli(const std::string& in) {
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 64, '\0');
  size_t n = out.size();
  if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &n, reinterpret_cast<uint8_t*>(out.data())))
    die("compression failed");
  out.resize(n);
  return out;
}

// A C++ string literal of any bytes (octal escapes never run into the next character).
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == ' ' || c == '\'' || c == '+' || c == '=') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) die("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) die("usage: pelnor_asset_gen <front-end folder> <out folder>");
  const fs::path root = argv[1], out_dir = argv[2];
  if (!fs::is_directory(root)) die("no front-end folder at " + root.string());
  struct File {
    std::string key;
    fs::path path;
  };
  std::vector<File> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), root);
    std::string key;
    for (const auto& part : rel) {
      const std::string name = part.string();
      if (!base::is_valid_utf8(name)) die("file name is not UTF-8: " + base::utf8_lossy(e.path().string()));
      key += "/" + name;
    }
    files.push_back({key, e.path()});
  }
  std::ranges::sort(files, {}, &File::key);
  std::string blob;
  std::string table;
  std::vector<std::string> globals;
  for (const auto& f : files) {
    std::string bytes = read_all(f.path);
    std::vector<std::string> hashes;
    if (f.key.ends_with(".html")) bytes = prepare_page(bytes, hashes);
    if (f.key.ends_with(".js") || f.key.ends_with(".mjs")) globals.push_back(hash_source(bytes));
    const std::string packed = brotli(bytes);
    table += "    {" + literal(f.key) + ", {blob_begin + " + std::to_string(blob.size()) + ", " +
             std::to_string(packed.size()) + "}, " + std::to_string(bytes.size()) + "u, {";
    for (const auto& h : hashes) table += literal(h) + ", ";
    table += "}},\n";
    blob += packed;
  }
  fs::create_directories(out_dir);
  std::ofstream(out_dir / "web_assets.bin", std::ios::binary) << blob;
  std::string src =
      "// Generated by pelnor_asset_gen from the front-end folder; do not edit.\n"
      "#include \"app/web_assets.h\"\n\n"
      "asm(\".pushsection .rodata\\n.balign 16\\npelnor_web_assets_blob:\\n.incbin \\\"" +
      (fs::absolute(out_dir) / "web_assets.bin").string() +
      "\\\"\\n.byte 0\\n.popsection\\n\");\n"
      "extern \"C\" const char pelnor_web_assets_blob[] asm(\"pelnor_web_assets_blob\");\n\n"
      "namespace pelnor::app {\n\n"
      "const AssetTable& builtin_asset_table() {\n"
      "  static const char* const blob_begin = pelnor_web_assets_blob;\n"
      "  static const AssetTable table{{\n" +
      table + "  }, {\n";
  for (const auto& h : globals) src += "    " + literal(h) + ",\n";
  src += "  }};\n  return table;\n}\n\n}  // namespace pelnor::app\n";
  std::ofstream(out_dir / "web_assets_table.cpp", std::ios::binary) << src;
  std::printf("pelnor_asset_gen: %zu files, %zu compressed bytes, %zu script hashes\n", files.size(), blob.size(),
              globals.size());
  return 0;
}

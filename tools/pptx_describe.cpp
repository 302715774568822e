// pptx_describe IN: prints the description of a deck that an assistant reads before it edits
// (slide size, layouts, slides and their shapes, with layout warnings). For trying the office
// editor by hand and for its tests; installed with pelnor.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/crypto.h"
#include "base/json.h"
#include "office/deck_overview.h"
#include "pptx_file/package.h"
#include "slide-editor/pptx/read_entry.h"

namespace {

constexpr const char* kHelp =
    "usage: pptx_describe IN\n"
    "\n"
    "Prints, as JSON, the description of the deck IN that an assistant reads before it edits it:\n"
    "the slide size, the layouts, and every slide with its shapes (ids, names, kinds, frames,\n"
    "text), with layout warnings: shapes past the slide's edge, text likely to overflow its\n"
    "frame, shapes covering each other. Text is measured as the slide renderer lays it out. The\n"
    "deck is only read.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "pptx_describe: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc != 2) return fail("usage: pptx_describe IN (--help says more)");
  auto deck = pelnor::pptx_file::read_deck_file(argv[1]);
  if (!deck) return fail(deck.error());
  auto package = pelnor::pptx_file::pptx_package_open(*deck);
  if (!package) return fail(package.error());
  // The id the Hub gives a deck it opens by path, so chart references read the same.
  const std::string file_id = base::sha256_hex(argv[1]);
  // Text is measured as the slide renderer lays it out, as the Hub's inspection measures it; a
  // deck the renderer cannot read is estimated.
  std::optional<quarvelin::model::Presentation> drawn;
  try {
    auto read = quarvelin::pptx::pptx_read_presentation(
        std::span(reinterpret_cast<const std::uint8_t*>(deck->data()), deck->size()));
    if (read) drawn = std::move(*read);
  } catch (const std::exception&) {
  }
  auto answer = pelnor::office::pptx_inspect_presentation(*package, file_id, {}, drawn ? &*drawn : nullptr);
  if (!answer) return fail(answer.error());
  std::fputs((base::json::write(*answer, base::json::Style::pretty) + "\n").c_str(), stdout);
  return 0;
}

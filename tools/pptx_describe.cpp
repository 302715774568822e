// pptx_describe IN: prints the description of a deck that an assistant reads before it edits
// (slide size, layouts, slides and their shapes, with layout warnings). For trying the office
// editor by hand and for its tests; installed with pelnor.
#include <cstdio>
#include <string>

#include "base/crypto.h"
#include "base/json.h"
#include "office/deck_overview.h"
#include "pptx_file/package.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "pptx_describe: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: pptx_describe IN");
  auto deck = pelnor::pptx_file::read_deck_file(argv[1]);
  if (!deck) return fail(deck.error());
  auto package = pelnor::pptx_file::pptx_package_open(*deck);
  if (!package) return fail(package.error());
  // The id the Hub gives a deck it opens by path, so chart references read the same.
  const std::string file_id = base::sha256_hex(argv[1]);
  auto answer = pelnor::office::pptx_inspect_presentation(*package, file_id, {});
  if (!answer) return fail(answer.error());
  std::fputs((base::json::write(*answer, base::json::Style::pretty) + "\n").c_str(), stdout);
  return 0;
}

// pptx_edit IN EDITS.json OUT: runs a list of slide edits (a JSON array, or an object holding
// it as "slide_edits") against the deck IN, prints the outcome as JSON and writes the result to
// OUT. For editing a deck from the shell and for the editor's tests; installed with pelnor.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/fs.h"
#include "base/json.h"
#include "office/slide_edits.h"
#include "pptx_file/package.h"

namespace {

using base::json::Json;

constexpr const char* kHelp =
    "usage: pptx_edit IN EDITS.json OUT\n"
    "\n"
    "Runs the slide edits of EDITS.json against the deck IN, writes the edited deck to OUT and\n"
    "prints each edit's outcome as JSON. Each edit is all or nothing: a failed one is reported,\n"
    "and the others are written.\n"
    "\n"
    "EDITS.json holds a JSON array of slide edits, the same as update_presentation takes (or an\n"
    "object holding that array as \"slide_edits\"), for example:\n"
    "\n"
    "  [{\"slide\": 1, \"ops\": [{\"op\": \"set_text\", \"shape\": \"Title 1\", \"text\": \"Quarterly review\"},\n"
    "                        {\"op\": \"add_text_box\", \"text\": \"Draft\", \"x\": 40, \"y\": 40,\n"
    "                         \"width\": 400, \"height\": 60}]},\n"
    "   {\"op\": \"duplicate_slide\", \"slide\": 1}]\n"
    "\n"
    "An edit either names a slide (by \"slide\" number) and lists shape ops in \"ops\", or is a\n"
    "slide op itself.\n"
    "Shape ops: set_text, move, align, add_text_box, add_shape, add_picture, insert_chart, delete,\n"
    "  z_order, rename, set_fill, rotate; \"shape\" names a shape by its id or its name.\n"
    "Slide ops: add_slide, duplicate_slide, delete_slide, move_slide.\n"
    "Sizes are pixels at 96 dpi or lengths with a unit (\"2in\", \"72pt\", \"50%\").\n";

// The message goes to stderr, which keeps stdout for the JSON report alone. It returns the exit
// status 1, so main can report and leave in a single return statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "pptx_edit: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Exit status 0 means OUT was written, not that every edit succeeded: a failed edit shows only in
// the report, so a script has to look at "failed" and "results".
int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc != 4) return fail("usage: pptx_edit IN EDITS.json OUT (--help says more)");
  auto deck = pelnor::pptx_file::read_deck_file(argv[1]);
  if (!deck) return fail(deck.error());
  auto package = pelnor::pptx_file::pptx_package_open(*deck);
  if (!package) return fail(package.error());
  auto edits_text = base::read_file(argv[2], 64ull << 20);
  if (!edits_text) return fail(edits_text.error());
  auto edits = base::json::parse(*edits_text);
  // The parser is given only the text, so the path is put in front here to tell the user which
  // file is malformed.
  if (!edits) return fail(std::string(argv[2]) + ": " + edits.error());
  // Points into edits rather than copying it, so edits has to stay alive and unchanged until the
  // list is copied for the call below.
  const Json* list = &*edits;
  // An object without "slide_edits" leaves list on the object itself, which the array check then
  // refuses. {"slide_edits": []} passes as an empty list, and OUT is still written.
  if (edits->is_object() && edits->contains("slide_edits")) list = &(*edits)["slide_edits"];
  if (!list->is_array()) return fail("the edits must be a JSON array (or an object with slide_edits)");

  // The edits change package in memory; outcome carries only what the report needs. That same
  // package is what gets written to OUT further down.
  const auto outcome = pelnor::office::pptx_apply_slide_edits(*package, std::vector<Json>(list->begin(), list->end()));
  Json report = Json::object();
  report["results"] = outcome.results;
  report["touched_slide_ids"] = outcome.touched_slide_ids;
  report["failed"] = outcome.failed;
  // Starting from an explicit array makes a run without inserted charts print [] here, so readers
  // of the report can loop over it without a special case.
  Json charts = Json::array();
  for (const auto& chart : outcome.inserted_charts) charts.push_back({{"slide_id", chart.slide_id}, {"shape_id", chart.shape_id}});
  report["inserted_charts"] = std::move(charts);
  Json resized = Json::array();
  for (const auto& [slide_id, shape_id] : outcome.resized_pictures) resized.push_back({{"slide_id", slide_id}, {"shape_id", shape_id}});
  report["resized_pictures"] = std::move(resized);

  // Writing comes before printing, so a report on stdout implies that OUT was written; if the
  // write fails, only the error appears.
  if (auto written = pelnor::pptx_file::pptx_package_write_file(*package, argv[3]); !written) return fail(written.error());
  std::fputs((base::json::write(report, base::json::Style::pretty) + "\n").c_str(), stdout);
  return 0;
}

#pragma once
// What this build tells an assistant where the catalogue's own texts describe a road it never
// has: Hub's editor page (the file tools and every project tool run there), the main window,
// native dialogs and axis breaks. Every such difference is one row of the tables in
// build_texts.cpp, applied over the catalogue's texts and over the server's instructions; the
// rest of every text is the catalogue's own. The tables stand here, below the catalogue, as the
// instructions are put together at this level too. The guide resources (data/guides) are written
// for this build as they stand and need no rows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace pelnor::mcp {

// One changed piece of a tool's text. `at` is "" for the tool's description, else the JSON
// pointer (inside its input schema) of the property whose description changes. `part` is the
// piece of the catalogue's text that is replaced, once, by `build`; an empty `part` stands for
// the whole text.
struct BuildTextChange {
  std::string_view tool;
  std::string_view at;
  std::string_view part;
  std::string_view build;
};

// One paragraph of the instructions (a block between blank lines) found by its opening words
// and replaced by `build`; an empty `build` leaves the paragraph out.
struct BuildParagraphChange {
  std::string_view opening;
  std::string_view build;
};

std::span<const BuildTextChange> build_text_changes();
std::span<const BuildParagraphChange> build_instruction_changes();

// Tools refused here as a whole: their description opens with this text (what is refused and
// what works instead), the catalogue's own description following it. Empty for other tools.
std::string_view build_refusal_lead(std::string_view tool);

// The full tool list (catalogue, project, office and workspace tools) with this build's texts,
// in place, and the "max_edge" of inspect_presentation and open_presentation_preview. A change
// whose piece is not found changes nothing (the tests name it).
void build_texts_apply(base::json::Json& list);

// The instructions (built-in text and the project tools' paragraph, before the brand rewrite)
// with this build's paragraphs; list_projects' result ends with the project tools' paragraphs
// passed through it too.
std::string build_instructions_apply(std::string text);

// The longer edge, in pixels, of the pictures an inspection attaches inline unless the call's
// "max_edge" says otherwise, and the bounds of that property.
inline constexpr std::uint32_t kInlinePictureEdge = 640;
inline constexpr std::uint32_t kInlinePictureEdgeMin = 128;
inline constexpr std::uint32_t kInlinePictureEdgeMax = 2048;
// The width the Hub draws a local deck's slide pictures at (its thumbnail cache's).
inline constexpr std::uint32_t kSlidePictureWidth = 1280;

}  // namespace pelnor::mcp

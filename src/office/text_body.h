#pragma once
// Writes a shape's text body from the text arguments of an op while keeping the shape's look:
// body properties the arguments do not mention stay, the list style is never touched, and new
// paragraphs and runs start from copies of the first paragraph's properties and first run's.
#include "base/result.h"
#include "mcp/text_args.h"
#include "office/slide_context.h"
#include "office/xml_tree.h"

namespace pelnor::office {

// Rewrites `text_body` (a txBody) in place. A message leaves it partly rewritten; the caller
// drops the edited slide then. Errors: "<label> must be a string or a paragraph object.",
// "<label> needs text (a string) or runs (an array).", "<label>.level must be 0–8.", `align
// "<v>" must be left, center, right or justify.`, the bullet messages, "<label>.runs[<j>] must
// be a string or { text, bold, … }.", and those of the style reader.
base::Status pptx_write_text_body(EditorXmlElement& text_body, const mcp::TextArgs& args, bool is_placeholder,
                                  const NsPrefixes& prefixes);

}  // namespace pelnor::office

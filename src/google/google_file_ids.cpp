/*
 * Finds the file id in a text by trying three forms in turn: a reference with the kind's prefix,
 * an editor address, then a bare id. One function does this for both kinds, driven by a constant
 * that holds the prefix, path word and message wording. A text with the right prefix is settled in
 * the first step and never falls through to the others.
 */
#include "google/google_file_ids.h"

#include <algorithm>

#include "base/text.h"
#include "google/google_refs.h"

namespace pelnor::google {
namespace {

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Ids in references and bare ids.
bool id_char(char c) { return ascii_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_'; }
// Ids read out of an editor address: no "." and no ":".
bool address_id_char(char c) { return ascii_alnum(c) || c == '-' || c == '_'; }
bool all_id_chars(std::string_view s) { return std::ranges::all_of(s, id_char); }

struct FileKind {
  std::string_view prefix;
  std::string_view path_word;
  std::string_view noun;        // "presentation", "document"
  std::string_view other_text;  // how the message names the kind
};

// The Hub's references to things other than a Google file: a text that begins with one is never
// a bare id, however long.
constexpr std::string_view kOtherReferences[] = {"pptx-file:", "pptx:", "ce:", "gslides:", "gdocs:"};

bool names_another_reference(std::string_view text) {
  return std::ranges::any_of(kOtherReferences, [text](std::string_view prefix) { return text.starts_with(prefix); });
}

constexpr FileKind kSlides{"gslides:", "/presentation/", "presentation", "a Google Slides presentation"};
constexpr FileKind kDocs{"gdocs:", "/document/", "document", "a Google Doc"};

base::Result<std::string> file_id(std::string_view given, const FileKind& kind) {
  const std::string_view text = base::trim(given);
  const std::string quoted = "\"" + std::string(text) + "\"";
  if (text.starts_with(kind.prefix)) {
    std::string_view rest = text.substr(kind.prefix.size());
    // Drops what follows the id, so "gslides:abc/c1" gives "abc"; with no slash the whole rest is
    // kept.
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty() && all_id_chars(rest)) return std::string(rest);
    return base::fail(quoted + " names no " + std::string(kind.noun) + ".");
  }
  if (auto word = text.find(kind.path_word); word != std::string_view::npos) {
    // The search starts at the path word itself because its last slash is also the first of "/d/",
    // as in "/presentation/d/"; segments between the two are skipped.
    if (auto d = text.find("/d/", word); d != std::string_view::npos) {
      const std::string_view after = text.substr(d + 3);
      const auto end = std::ranges::find_if_not(after, address_id_char);
      const std::string_view id(after.begin(), end);
      // A shorter run falls through, and since the text has a slash the bare-id test below refuses
      // it too.
      if (id.size() >= 10) return std::string(id);
    }
  }
  // Colon is an id character, so without the prefix test a long "gdocs:" reference given for a
  // presentation would pass as a bare id.
  if (text.find('/') == std::string_view::npos && text.size() >= 20 && all_id_chars(text) &&
      !names_another_reference(text)) {
    return std::string(text);
  }
  return base::fail(quoted + " is not " + std::string(kind.other_text) + ": pass its URL (" +
                    std::string(kGoogleEditorOrigin) + std::string(kind.path_word) + "d/\u2026) or a " +
                    std::string(kind.prefix) + " ref.");
}

}  // namespace

base::Result<std::string> gslides_presentation_id(std::string_view text) { return file_id(text, kSlides); }
base::Result<std::string> gdocs_document_id(std::string_view text) { return file_id(text, kDocs); }

}  // namespace pelnor::google

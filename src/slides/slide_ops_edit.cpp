// Reading one slide edit: which whole-slide operation, or which slide the shape ops run on.
#include <fmt/core.h>

#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "slides/slide_ops.h"
#include "slides/slide_ops_names.h"

namespace pelnor::slides {

namespace {

using base::json::member;

std::optional<std::uint64_t> whole_member(const Json& object, std::string_view key) {
  // A value that json_whole_number turns down gives none, just as a missing member does, so the
  // checks on slide and position below treat both alike.
  const Json* value = member(object, key);
  return value ? mcp::json_whole_number(*value) : std::nullopt;
}

// Rule for `ops`: missing gives none, an array is read op by op, anything else fails.
base::Result<std::vector<ShapeOp>> read_ops(const Json& edit) {
  const Json* ops = member(edit, "ops");
  if (!ops) return std::vector<ShapeOp>{};
  if (!ops->is_array()) return base::fail("ops must be an array of {op, ...} objects.");
  return shape_ops_parse(*ops);
}

}  // namespace

// A string `op` picks a whole-slide operation and returns from inside that branch. An `op` of
// another type is ignored, and the edit is then read as shape ops for one slide.
base::Result<SlideEdit> slide_edit_parse(const Json& edit) {
  const std::optional<std::uint64_t> slide = whole_member(edit, "slide");
  std::optional<Json> slide_id;
  if (const Json* id = member(edit, "slide_id"); id && !id->is_null()) slide_id = *id;
  const std::optional<std::uint64_t> position = whole_member(edit, "position");

  const Json* op = member(edit, "op");
  if (op && op->is_string()) {
    const std::string& name = op->get_ref<const std::string&>();
    if (name == "add_slide") {
      std::optional<Json> layout;
      // Unlike slide_id above, a null layout is stored, so that it stays distinct from an absent
      // one.
      if (const Json* l = member(edit, "layout")) layout = *l;
      auto ops = BASE_TRY(read_ops(edit));
      return AddSlide{position, std::move(ops), std::move(layout)};
    }
    if (name == "duplicate_slide") {
      auto ops = BASE_TRY(read_ops(edit));
      return DuplicateSlide{slide, std::move(slide_id), position, std::move(ops)};
    }
    if (name == "delete_slide") {
      // The test is for presence, so even an empty `ops` array is refused.
      if (member(edit, "ops")) return base::fail("delete_slide takes no ops.");
      return DeleteSlide{slide, std::move(slide_id)};
    }
    if (name == "move_slide") {
      // Add and duplicate pass a missing position on as none, but MoveSlide holds a plain number,
      // so it must be known here.
      if (!position) return base::fail("move_slide needs position: the slide number it should become.");
      return MoveSlide{slide, std::move(slide_id), *position};
    }
    return base::fail(fmt::format("unknown slide op \"{}\"; use {}, or give slide/slide_id with ops ({}).", name,
                                  slide_op_names_list(), shape_op_names_list()));
  }
  // Either one is enough, and both are kept when both are sent. Missing `ops` still succeeds, with
  // an empty list.
  if (!slide && !slide_id) {
    return base::fail(
        "an edit needs slide or slide_id with ops, or op (add_slide, duplicate_slide, delete_slide, move_slide).");
  }
  auto ops = BASE_TRY(read_ops(edit));
  return ShapeOps{slide, std::move(slide_id), std::move(ops)};
}

base::Result<std::optional<std::uint64_t>> slide_id_parse(const std::optional<Json>& slide_id) {
  if (!slide_id) return std::optional<std::uint64_t>{};
  if (slide_id->is_number()) {
    if (const auto n = mcp::json_whole_number(*slide_id)) return std::optional<std::uint64_t>{*n};
    return base::fail("slide_id must be a positive integer.");
  }
  if (slide_id->is_string()) {
    const std::string& sent = slide_id->get_ref<const std::string&>();
    std::string_view digits = base::trim(sent);
    // One leading plus is dropped after trimming: " +256 " reads as 256, while "++256" keeps a
    // plus and fails the digit check.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    const bool all_digits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (all_digits) {
      // Digits too large for 64 bits give none here and fall through to the refusal below, which
      // quotes the string as sent, untrimmed.
      if (const auto n = base::parse_u64(digits)) return std::optional<std::uint64_t>{*n};
    }
    return base::fail(fmt::format("slide_id \"{}\" is not a slide id of this presentation.", sent));
  }
  return base::fail("slide_id must be a number or a string.");
}

// Nothing fails here: a boolean, array or object gives none, the same as an absent id, where
// slide_id_parse would return an error. Strings are not trimmed.
std::optional<std::string> slide_id_text(const std::optional<Json>& slide_id) {
  if (!slide_id) return std::nullopt;
  if (slide_id->is_number()) return base::json::write(*slide_id);
  if (slide_id->is_string()) return slide_id->get<std::string>();
  return std::nullopt;
}

}  // namespace pelnor::slides

/*
 * Builds a shape's new text as one string, measures it in UTF-16 units as it grows, and turns the
 * positions noted on the way into Slides requests. gslides_compile_text walks the paragraph values
 * once and fills four lists side by side: run styles, paragraph styles, bullets and model
 * paragraphs. Text requests are appended only after that walk, because a range needs the final
 * length and a bad value must stop the op first. Their order is fixed: delete, insert, run styles,
 * paragraph styles, then bullets, since styles index the inserted text and creating bullets
 * removes characters from it.
 */
#include "google/deck/gslides_text_compile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "base/json_member.h"
#include "base/text.h"
#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_fill_requests.h"
#include "google/deck/gslides_shape_properties.h"
#include "google/deck_brand.h"
#include "google/gslides_deck.h"
#include "mcp/arg_schema.h"
#include "mcp/text_args.h"

namespace pelnor::google::deck {

namespace {

using base::json::Json;

using base::json::member;

// A member that holds a key: present with a value other than null.
const Json* held(const Json& object, std::string_view key) {
  // An explicit null counts as absent, so a style lookup moves on to the next object of its chain
  // instead of stopping.
  const Json* value = member(object, key);
  return value && !value->is_null() ? value : nullptr;
}

// style and fields are filled together: Google applies only the members named in the field mask.
// start and end are UTF-16 positions, end exclusive, set by the caller once the text has been
// appended.
struct StyleRange {
  Json style;
  std::vector<std::string> fields;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// none leaves the paragraph without a bullet request, while remove asks Google to take bullets
// away. preset matters only for create.
struct BulletEntry {
  enum class Action : std::uint8_t { none, remove, create };
  Action action = Action::none;
  std::string preset;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

constexpr std::string_view kDisc = "BULLET_DISC_CIRCLE_SQUARE";
constexpr std::string_view kNumbered = "NUMBERED_DIGIT_ALPHA_ROMAN";

struct PresetRow {
  std::string_view value;
  std::string_view preset;
};
// Matched against the whole bullet string, so "1." and "1)" reach different presets. The stated
// size must follow the number of rows: a row too few would leave an empty one that matches an
// empty bullet string.
constexpr std::array<PresetRow, 22> kBulletPresets = {{
    {"\u2022", kDisc},
    {"\u25CF", kDisc},
    {"\u25C6", "BULLET_DIAMOND_CIRCLE_SQUARE"},
    {"\u2666", "BULLET_DIAMOND_CIRCLE_SQUARE"},
    {"\u2756", "BULLET_DIAMOND_CIRCLE_SQUARE"},
    {">", "BULLET_ARROW_DIAMOND_DISC"},
    {"\u27A2", "BULLET_ARROW_DIAMOND_DISC"},
    {"\u27A4", "BULLET_ARROW_DIAMOND_DISC"},
    {"\u2192", "BULLET_ARROW_DIAMOND_DISC"},
    {"\u25BA", "BULLET_ARROW_DIAMOND_DISC"},
    {"\u2605", "BULLET_STAR_CIRCLE_SQUARE"},
    {"\u2606", "BULLET_STAR_CIRCLE_SQUARE"},
    {"\u2713", "BULLET_CHECKBOX"},
    {"\u2714", "BULLET_CHECKBOX"},
    {"\u2610", "BULLET_CHECKBOX"},
    {"\u2751", "BULLET_CHECKBOX"},
    {"number", kNumbered},
    {"numbered", kNumbered},
    {"1.", kNumbered},
    {"1)", "NUMBERED_DIGIT_ALPHA_ROMAN_PARENS"},
    {"A.", "NUMBERED_UPPERALPHA_ALPHA_ROMAN"},
    {"I.", "NUMBERED_UPPERROMAN_UPPERALPHA_DIGIT"},
}};
// Numbering styles Google has no preset for: the nearest one, with a warning.
constexpr std::array<std::string_view, 4> kNearestNumbered = {"a.", "a)", "A)", "i."};

base::Result<BulletEntry> bullet_action(const Json& paragraph, GslidesCompileOutput& output) {
  BulletEntry entry;
  const Json* bullet = member(paragraph, "bullet");
  if (!bullet) return entry;
  if (bullet->is_boolean()) {
    entry.action = bullet->get<bool>() ? BulletEntry::Action::create : BulletEntry::Action::remove;
    if (entry.action == BulletEntry::Action::create) entry.preset = kDisc;
    return entry;
  }
  if (!bullet->is_string()) return base::fail("bullet must be true, false, a bullet character or a numbering style.");
  const auto& value = bullet->get_ref<const std::string&>();
  if (value == "none") {
    entry.action = BulletEntry::Action::remove;
    return entry;
  }
  entry.action = BulletEntry::Action::create;
  for (const auto& row : kBulletPresets) {
    if (row.value == value) {
      entry.preset = row.preset;
      return entry;
    }
  }
  const std::size_t characters = base::scalar_count(value);
  const bool nearest_numbered =
      std::find(kNearestNumbered.begin(), kNearestNumbered.end(), value) != kNearestNumbered.end();
  if (!nearest_numbered && (characters == 0 || characters > 2)) {
    return base::fail(fmt::format(
        "bullet \"{}\" must be true, a bullet character like \"\u2022\" or \"\u2013\", a numbering style "
        "(\"number\", \"1.\", \"1)\", \"a.\", \"a)\", \"A.\", \"i.\", \"I.\") or \"none\".",
        value));
  }
  entry.preset = nearest_numbered ? kNumbered : kDisc;
  output.warn_once(fmt::format("Google Slides has no \"{}\" bullet preset; used the nearest one.", value));
  return entry;
}

// The run's style along its chain; the first member that holds a key decides it.
base::Result<StyleRange> run_style(const std::vector<const Json*>& chain, std::string_view context) {
  StyleRange range;
  range.style = Json::object();
  // A held value that is not a boolean sets nothing but still ends the search, so it hides the
  // objects after it. With bold false on the run and true on the op, the run gets false and "bold"
  // enters the mask, which switches it off explicitly.
  for (const std::string_view key : {"bold", "italic", "underline"}) {
    for (const Json* object : chain) {
      const Json* value = held(*object, key);
      if (!value) continue;
      if (value->is_boolean()) {
        range.style[std::string(key)] = value->get<bool>();
        range.fields.emplace_back(key);
      }
      break;
    }
  }
  // Both spellings are tried on one object before the next, so a run's font_size beats the op's
  // size. Unlike the other keys, a size that cannot be read fails the op. 1050 hundredths become
  // 10.5 PT.
  for (const Json* object : chain) {
    const Json* value = held(*object, "size");
    if (!value) value = held(*object, "font_size");
    if (!value) continue;
    const std::int64_t hundredths =
        BASE_TRY(mcp::arg_font_size_hundredths(*value, fmt::format("{}.size", context)));
    range.style["fontSize"] = Json{{"magnitude", static_cast<double>(hundredths) / 100.0}, {"unit", "PT"}};
    range.fields.emplace_back("fontSize");
    break;
  }
  // Colour and font follow the rule of the booleans: the nearest held value decides, and one that
  // is not a string leaves the field out of the mask.
  for (const Json* object : chain) {
    const Json* value = held(*object, "color");
    if (!value) continue;
    if (value->is_string()) {
      Json rgb = BASE_TRY(gslides_rgb_color(value->get_ref<const std::string&>()));
      range.style["foregroundColor"] = Json{{"opaqueColor", std::move(rgb)}};
      range.fields.emplace_back("foregroundColor");
    }
    break;
  }
  for (const Json* object : chain) {
    const Json* value = held(*object, "font");
    if (!value) continue;
    if (value->is_string()) {
      range.style["fontFamily"] = *value;
      range.fields.emplace_back("fontFamily");
    }
    break;
  }
  return range;
}

// The field mask in the form Google expects, for example "bold,fontSize".
std::string joined(const std::vector<std::string>& fields) {
  std::string out;
  for (const auto& field : fields) {
    if (!out.empty()) out += ',';
    out += field;
  }
  return out;
}

void replace_all(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

std::optional<double> first_number(const Json& object) {
  const Json* size = member(object, "size");
  if (!size) size = member(object, "font_size");
  if (size && size->is_number()) return size->get<double>();
  return std::nullopt;
}

bool brand_sets_anything(const google::BrandTextStyle& brand) {
  return brand.font.has_value() || brand.color.has_value() || brand.bold.has_value();
}

}  // namespace

// With total 6, an empty paragraph at 3 gives 3 to 4. At 6 it stays 6 to 6, which covers nothing,
// so callers skip ranges that start at the total.
Json gslides_text_range(std::uint64_t total, std::uint64_t start, std::uint64_t end) {
  const std::uint64_t last = end != start ? end : std::min(end + 1, total);
  return Json{{"type", "FIXED_RANGE"}, {"startIndex", start}, {"endIndex", last}};
}

base::Result<std::uint64_t> gslides_compile_text(google::GslidesElement& element, const Json& op,
                                                 const google::BrandTextStyle* brand_defaults,
                                                 GslidesCompileOutput& output) {
  // Runs before the text values are read, so an op that changes only box settings still gets its
  // request.
  BASE_TRY_VOID(gslides_shape_properties_request(element, op, output.requests, output.warnings));
  const std::vector<Json> values = BASE_TRY(mcp::text_paragraph_values(op));
  const std::string& object_id = element.object_id;

  // Without text values the existing text stays. Only a string align has an effect here, on all
  // paragraphs at once, and the model's paragraphs are left alone.
  if (values.empty()) {
    if (const Json* align = member(op, "align"); align && align->is_string()) {
      const std::string alignment = BASE_TRY(gslides_paragraph_alignment(align->get_ref<const std::string&>()));
      output.requests.push_back(Json{{"updateParagraphStyle",
                                      {{"objectId", object_id},
                                       {"textRange", {{"type", "ALL"}}},
                                       {"style", {{"alignment", alignment}}},
                                       {"fields", "alignment"}}}});
    }
    return element.paragraphs.size();
  }

  // Without brand defaults this is an empty object, so the style chain can end with it in either
  // case and needs no null check.
  const Json brand = brand_defaults ? google::brand_text_style_json(*brand_defaults) : Json::object();
  const Json empty_object = Json::object();
  std::string text;
  std::uint64_t length = 0;  // UTF-16 units of `text`
  // Every addition to the text goes through here, which keeps length in step with it. Google
  // counts UTF-16 units: an emoji of four UTF-8 bytes adds 2, and counting bytes would shift each
  // later range.
  const auto append = [&](std::string_view chunk) {
    text += chunk;
    length += base::utf16_length(chunk);
  };
  std::vector<StyleRange> run_ranges;
  std::vector<StyleRange> paragraph_ranges;
  std::vector<BulletEntry> bullets;
  std::vector<google::GslidesParagraph> paragraphs;

  for (std::size_t i = 0; i < values.size(); ++i) {
    const Json& value = values[i];
    const std::string context = fmt::format("paragraphs[{}]", i);
    // A plain string has no paragraph members, so the empty object stands in and every lookup on
    // it finds nothing.
    const Json* paragraph = &empty_object;
    std::vector<Json> runs;
    if (value.is_string()) {
      runs.push_back(value);
    } else if (value.is_object()) {
      paragraph = &value;
      const Json* run_list = member(value, "runs");
      const Json* own_text = member(value, "text");
      // An array of runs wins over text. An object with neither member is an empty paragraph, not
      // an error.
      if (run_list && run_list->is_array()) {
        runs.assign(run_list->begin(), run_list->end());
      } else if (own_text && own_text->is_string()) {
        runs.push_back(*own_text);
      } else if (run_list) {
        return base::fail(fmt::format("{} needs text (a string) or runs (an array).", context));
      }
    } else {
      return base::fail(fmt::format("{} must be a string or a paragraph object.", context));
    }

    std::uint64_t level = 0;
    // A level that is not a whole number is ignored and stays 0; one above 8 fails.
    if (const Json* given = member(*paragraph, "level")) {
      if (const auto n = mcp::json_whole_number(*given)) {
        if (*n > 8) return base::fail(fmt::format("{}.level must be 0\u20138.", context));
        level = *n;
      }
    }

    // The line feed goes between paragraphs, before start is taken, and none follows the last.
    // "ab" and "c" give "ab\nc" with ranges 0 to 2 and 3 to 4.
    if (i > 0) append("\n");
    const std::uint64_t start = length;
    BulletEntry bullet = BASE_TRY(bullet_action(*paragraph, output));
    // Google reads the nesting level of a new bullet from the leading tabs. start was taken before
    // them, so the bullet range includes the tabs that Google has to count and remove.
    if (bullet.action == BulletEntry::Action::create) append(std::string(level, '\t'));

    std::string own_text;
    for (std::size_t j = 0; j < runs.size(); ++j) {
      const Json& run = runs[j];
      const std::string run_context = fmt::format("{}.runs[{}]", context, j);
      std::string run_text;
      // Nearest object first: run, paragraph, op, brand. The pointers refer to values that outlive
      // this pass of the loop.
      std::vector<const Json*> chain;
      if (run.is_string()) {
        run_text = run.get<std::string>();
        chain = {paragraph, &op, &brand};
      } else if (run.is_object()) {
        if (const Json* t = member(run, "text"); t && t->is_string()) run_text = t->get<std::string>();
        chain = {&run, paragraph, &op, &brand};
      } else {
        return base::fail(fmt::format("{} must be a string or {{ text, bold, \u2026 }}.", run_context));
      }
      own_text += run_text;
      // A line feed inside a run would split the paragraph in Google, so it becomes a vertical
      // tab, the line break within a paragraph. Both are one UTF-16 unit. own_text was extended
      // before this and keeps the line feed for the model.
      replace_all(run_text, '\n', '\v');
      const std::uint64_t run_start = length;
      append(run_text);
      StyleRange range = BASE_TRY(run_style(chain, run_context));
      // A run without text or without any style needs no request, and an empty range would be
      // widened to cover a character that is not its own.
      if (!range.fields.empty() && length > run_start) {
        range.start = run_start;
        range.end = length;
        run_ranges.push_back(std::move(range));
      }
    }
    const std::uint64_t end = length;

    StyleRange style;
    style.style = Json::object();
    const Json* align = member(*paragraph, "align");
    // A paragraph align that is not a string falls back to the op's align.
    if (!align || !align->is_string()) align = member(op, "align");
    if (align && align->is_string()) {
      style.style["alignment"] = BASE_TRY(gslides_paragraph_alignment(align->get_ref<const std::string&>()));
      style.fields.emplace_back("alignment");
    }
    // Spacing comes from the paragraph alone; the op is not consulted, and values that are not
    // numbers are ignored.
    for (const auto& [key, field] : {std::pair{"space_before", "spaceAbove"}, std::pair{"space_after", "spaceBelow"}}) {
      const Json* points = member(*paragraph, key);
      if (!points || !points->is_number()) continue;
      style.style[field] = Json{{"magnitude", *points}, {"unit", "PT"}};
      style.fields.emplace_back(field);
    }
    // Without a bullet the level becomes an indent of 36 points a step, so level 2 gives 72 PT. A
    // bullet member turns this off even when it is false.
    if (!member(*paragraph, "bullet") && level > 0) {
      style.style["indentStart"] = Json{{"magnitude", level * 36}, {"unit", "PT"}};
      style.fields.emplace_back("indentStart");
    }
    if (!style.fields.empty()) {
      style.start = start;
      style.end = end;
      paragraph_ranges.push_back(std::move(style));
    }

    bullet.start = start;
    bullet.end = end;
    google::GslidesParagraph model;
    model.text = std::move(own_text);
    replace_all(model.text, '\v', '\n');
    model.level = level;
    // The model keeps the same mark for every created bullet, whichever preset was chosen.
    if (bullet.action == BulletEntry::Action::create) model.bullet = "\u2022";
    model.size_pt = first_number(*paragraph);
    if (!model.size_pt) model.size_pt = first_number(op);
    bullets.push_back(std::move(bullet));
    paragraphs.push_back(std::move(model));
  }

  const std::uint64_t total = length;
  // Google refuses to delete from a shape that has no text, so the request depends on the model
  // having paragraphs.
  if (!element.paragraphs.empty()) {
    output.requests.push_back(Json{{"deleteText", {{"objectId", object_id}, {"textRange", {{"type", "ALL"}}}}}});
  }
  // Happens only for a single empty value: two empty ones already give "\n". The shape is then
  // just cleared, and the collected styles and bullets are dropped.
  if (text.empty()) {
    element.paragraphs.clear();
    return values.size();
  }
  output.requests.push_back(Json{{"insertText", {{"objectId", object_id}, {"insertionIndex", 0}, {"text", text}}}});
  for (const auto& range : run_ranges) {
    output.requests.push_back(Json{{"updateTextStyle",
                                    {{"objectId", object_id},
                                     {"textRange", gslides_text_range(total, range.start, range.end)},
                                     {"style", range.style},
                                     {"fields", joined(range.fields)}}}});
  }
  for (const auto& range : paragraph_ranges) {
    // An empty last paragraph starts at the total: "ab\n" has total 3 and its second paragraph
    // starts at 3. No inserted character is left for a range to cover.
    if (range.start >= total) continue;
    output.requests.push_back(Json{{"updateParagraphStyle",
                                    {{"objectId", object_id},
                                     {"textRange", gslides_text_range(total, range.start, range.end)},
                                     {"style", range.style},
                                     {"fields", joined(range.fields)}}}});
  }

  // Touching entries of one action join; Google removes the leading tabs of a created range,
  // so the ranges go last to first and none still to come shifts.
  std::vector<BulletEntry> joined_bullets;
  // True only when the entry before was put in the list, which also guards back() on an empty
  // list.
  bool previous_kept = false;
  for (auto& entry : bullets) {
    if (entry.action == BulletEntry::Action::none) {
      previous_kept = false;
      continue;
    }
    if (previous_kept) {
      BulletEntry& last = joined_bullets.back();
      // The 1 is the line feed between two paragraphs: 0 to 2 and 3 to 5 join into 0 to 5. One
      // request for the whole stretch makes its paragraphs one list.
      if (last.action == entry.action && last.preset == entry.preset && entry.start == last.end + 1) {
        last.end = entry.end;
        continue;
      }
    }
    joined_bullets.push_back(std::move(entry));
    previous_kept = true;
  }
  for (auto it = joined_bullets.rbegin(); it != joined_bullets.rend(); ++it) {
    if (it->start >= total) continue;
    Json range = gslides_text_range(total, it->start, it->end);
    if (it->action == BulletEntry::Action::create) {
      output.requests.push_back(Json{{"createParagraphBullets",
                                      {{"objectId", object_id}, {"textRange", std::move(range)}, {"bulletPreset", it->preset}}}});
    } else {
      output.requests.push_back(
          Json{{"deleteParagraphBullets", {{"objectId", object_id}, {"textRange", std::move(range)}}}});
    }
  }

  // The model takes the new paragraphs only here, after every step that can fail.
  element.paragraphs = std::move(paragraphs);
  if (brand_defaults && brand_sets_anything(*brand_defaults)) {
    output.warn_once(fmt::format("new text took the deck's brand ({}); an op's own font, color or bold wins.",
                                 google::brand_text_style_summary(*brand_defaults)));
  }
  return values.size();
}

}  // namespace pelnor::google::deck

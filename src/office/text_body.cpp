/*
 * Writes text arguments into a DrawingML text body: body properties first, then either new
 * paragraphs or, when none are given, a new alignment on the old ones. New paragraphs start from
 * the formatting of the first old paragraph, copied out before the old ones are removed. Run style
 * settles in layers: a run's own values win over its paragraph's, those over the operation's, and
 * the copied formatting shows through where none of them is set. New children go in at chosen
 * places because the schema fixes the order of siblings.
 */
#include "office/text_body.h"

#include <array>
#include <cmath>
#include <string>
#include <variant>

#include <fmt/core.h>

#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"

namespace pelnor::office {

namespace {

using base::json::Json;
using mcp::TextRunStyle;

// These lists hold the siblings that must follow a new child, in schema order. A name missing from
// a list could end up on the wrong side of the new element and make the XML invalid.
constexpr std::array<std::string_view, 2> kBeforeLstStyle = {"lstStyle", "p"};
constexpr std::array<std::string_view, 1> kBeforeP = {"p"};
constexpr std::array<std::string_view, 4> kBeforeAutofit = {"scene3d", "sp3d", "flatTx", "extLst"};
constexpr std::array<std::string_view, 1> kTextBodyBeforeExtLst = {"extLst"};
// spcAft must stay first: build_paragraph drops the first entry to get the list for spcAft itself.
constexpr std::array<std::string_view, 15> kAfterSpcBef = {"spcAft",   "buClrTx",   "buClr",  "buSzTx", "buSzPct",
                                                           "buSzPts",  "buFontTx",  "buFont", "buNone", "buAutoNum",
                                                           "buChar",   "buBlip",    "tabLst", "defRPr", "extLst"};
constexpr std::array<std::string_view, 7> kAfterBuFont = {"buNone", "buAutoNum", "buChar", "buBlip",
                                                          "tabLst", "defRPr",    "extLst"};
constexpr std::array<std::string_view, 3> kAfterBullet = {"tabLst", "defRPr", "extLst"};
// ln is left out because the schema puts it before the fill.
constexpr std::array<std::string_view, 15> kAfterRunFill = {
    "effectLst", "effectDag", "highlight", "uLnTx", "uLn", "uFillTx", "uFill", "latin",
    "ea",        "cs",        "sym",       "hlinkClick", "hlinkMouseOver", "rtl", "extLst"};
constexpr std::array<std::string_view, 7> kAfterLatin = {"ea", "cs", "sym", "hlinkClick", "hlinkMouseOver", "rtl",
                                                         "extLst"};

// At 12700 EMU to the point, this is 22.5 points; the level step below is 36 points, or half an
// inch.
constexpr std::int64_t kBulletIndentEmu = 285750;
constexpr std::int64_t kLevelIndentEmu = 457200;

using base::json::member;

EditorXmlElement* first_child(EditorXmlElement& parent, std::string_view local) { return parent.child(local); }

// The match is exact, so "Left" fails. The views returned point at literals and outlive the
// argument.
base::Result<std::string_view> alignment_value(const std::string& align) {
  if (align == "left") return std::string_view("l");
  if (align == "right") return std::string_view("r");
  if (align == "center" || align == "centre") return std::string_view("ctr");
  if (align == "justify") return std::string_view("just");
  return base::fail(fmt::format("align \"{}\" must be left, center, right or justify.", align));
}

// A bullet: buNone, a numbering scheme (buAutoNum) or a character (buChar after buFont Arial).
struct NoBullet {};
// A view is enough here because the schemes are literals in a static table; CharBullet owns its
// text, which comes from the JSON value.
struct AutoNumber {
  std::string_view scheme;
};
struct CharBullet {
  std::string character;
};
using Bullet = std::variant<NoBullet, AutoNumber, CharBullet>;

// The order of the tests matters. "1." and "a)" are two characters long, so they would pass as
// literal bullets if the scheme table were not searched before the length test. A pair outside the
// table, such as "->", becomes a character bullet, while an empty string counts 0 characters and
// fails.
base::Result<Bullet> bullet_value(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? Bullet{CharBullet{"\u2022"}} : Bullet{NoBullet{}};
  if (!value.is_string()) return base::fail("bullet must be true, false, a bullet character or a numbering style.");
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "none") return Bullet{NoBullet{}};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kSchemes = {{
      {"number", "arabicPeriod"},
      {"numbered", "arabicPeriod"},
      {"1.", "arabicPeriod"},
      {"1)", "arabicParenR"},
      {"a.", "alphaLcPeriod"},
      {"a)", "alphaLcParenR"},
      {"A.", "alphaUcPeriod"},
      {"A)", "alphaUcParenR"},
      {"i.", "romanLcPeriod"},
      {"I.", "romanUcPeriod"},
  }};
  for (const auto& [word, scheme] : kSchemes) {
    if (text == word) return Bullet{AutoNumber{scheme}};
  }
  const std::size_t chars = base::scalar_count(text);
  if (chars == 1 || chars == 2) return Bullet{CharBullet{text}};
  return base::fail(fmt::format(
      "bullet \"{}\" must be true, a bullet character like \"\u2022\" or \"\u2013\", a numbering style (\"number\", "
      "\"1.\", \"1)\", \"a.\", \"a)\", \"A.\", \"i.\", \"I.\") or \"none\".",
      text));
}

// spcPts counts hundredths of a point: 6 points gives 600, and 7.256 gives 725.6, rounded to 726.
// The saturating cast keeps a huge number from overflowing the integer.
EditorXmlElement spacing(const NsPrefixes& prefixes, std::string_view local, double points) {
  EditorXmlElement outer(dml_name(prefixes, local));
  EditorXmlElement pts(dml_name(prefixes, "spcPts"));
  pts.set_attr("val", base::format_i64(base::saturating_cast<std::int64_t>(std::round(points * 100.0))));
  outer.children.push_back(EditorXmlNode{std::move(pts)});
  return outer;
}

// Works on a copy of the template, so one template serves many runs. A style field that is not set
// leaves the template's attribute alone, which is why bold absent and bold false differ: the first
// keeps b as it was, the second writes "0".
EditorXmlElement run_properties(const std::optional<EditorXmlElement>& run_template, const TextRunStyle& style,
                                const NsPrefixes& prefixes) {
  EditorXmlElement r_pr;
  if (run_template) {
    r_pr = *run_template;
  } else {
    r_pr = EditorXmlElement(dml_name(prefixes, "rPr"));
    r_pr.set_attr("lang", "en-US");
  }
  if (style.bold) r_pr.set_attr("b", *style.bold ? "1" : "0");
  if (style.italic) r_pr.set_attr("i", *style.italic ? "1" : "0");
  if (style.underline) r_pr.set_attr("u", *style.underline ? "sng" : "none");
  if (style.size_hundredths) r_pr.set_attr("sz", base::format_i64(*style.size_hundredths));
  if (style.color) {
    // Run properties may hold one fill, so whichever kind the template brought has to go before
    // the solid one is added.
    for (std::string_view fill : {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"}) {
      r_pr.remove_children_named(fill);
    }
    EditorXmlElement solid(dml_name(prefixes, "solidFill"));
    EditorXmlElement rgb(dml_name(prefixes, "srgbClr"));
    rgb.set_attr("val", *style.color);
    solid.children.push_back(EditorXmlNode{std::move(rgb)});
    r_pr.child_insert(std::move(solid), kAfterRunFill);
  }
  if (style.font) {
    EditorXmlElement latin(dml_name(prefixes, "latin"));
    latin.set_attr("typeface", *style.font);
    r_pr.child_set(std::move(latin), kAfterLatin);
  }
  r_pr.set_attr("dirty", "0");
  return r_pr;
}

// Appends one run's lines to the paragraph: an a:r per line, an a:br between lines.
void append_run(EditorXmlElement& paragraph, std::string_view text, const EditorXmlElement& r_pr,
                const NsPrefixes& prefixes) {
  // Splitting keeps empty lines: "a\n\nb" gives run, break, empty run, break, run. Empty text
  // still gives one run with an empty t, so the run's formatting is kept in the paragraph.
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!first) paragraph.children.push_back(EditorXmlNode{EditorXmlElement(dml_name(prefixes, "br"))});
    first = false;
    EditorXmlElement run(dml_name(prefixes, "r"));
    run.children.push_back(EditorXmlNode{r_pr});
    EditorXmlElement t(dml_name(prefixes, "t"));
    if (!line.empty()) t.children.push_back(EditorXmlNode{XmlText{xml_encode_value(line)}});
    run.children.push_back(EditorXmlNode{std::move(t)});
    paragraph.children.push_back(EditorXmlNode{std::move(run)});
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// Both are copies, not pointers, because the elements they come from are removed before the new
// paragraphs are built. An empty optional means there was nothing to copy.
struct Templates {
  std::optional<EditorXmlElement> paragraph;
  std::optional<EditorXmlElement> run;
};

Templates read_templates(EditorXmlElement& text_body, const NsPrefixes& prefixes) {
  Templates templates;
  EditorXmlElement* first_p = first_child(text_body, "p");
  if (!first_p) return templates;
  if (const auto* p_pr = first_p->child("pPr")) templates.paragraph = *p_pr;
  // The first run's properties are preferred. An empty paragraph has no run, but its endParaRPr
  // holds the formatting that typed text would take, so that serves instead.
  const EditorXmlElement* source = nullptr;
  if (const auto* run = first_p->child("r")) source = run->child("rPr");
  if (!source) source = first_p->child("endParaRPr");
  if (source) {
    EditorXmlElement copy = *source;
    // endParaRPr and rPr share one schema type, so renaming the element is enough to reuse it in a
    // run. The err flag marks a spelling error in the old text and would be wrong on new words.
    copy.name = dml_name(prefixes, "rPr");
    copy.remove_attr("dirty");
    copy.remove_attr("err");
    templates.run = std::move(copy);
  }
  return templates;
}

// Builds one paragraph without touching the text body, so the caller adds it only once the whole
// value has been accepted. The index is used just for labels in error texts, such as
// paragraphs[2].runs[0].
base::Result<EditorXmlElement> build_paragraph(const Json& value, std::size_t index, const mcp::TextArgs& args,
                                               const Templates& templates, bool is_placeholder,
                                               const NsPrefixes& prefixes) {
  const std::string label = fmt::format("paragraphs[{}]", index);
  // Runs.
  std::vector<Json> runs;
  if (value.is_string()) {
    runs.push_back(value);
  } else if (value.is_object()) {
    // An array in runs wins over text. If runs is something else, text is still used when present,
    // and the error comes only without it. An object with neither gives a paragraph with no runs,
    // which is an empty line.
    const Json* runs_value = member(value, "runs");
    const Json* text = member(value, "text");
    if (runs_value && runs_value->is_array()) {
      runs.assign(runs_value->begin(), runs_value->end());
    } else if (text) {
      if (!text->is_string()) return base::fail(fmt::format("{} needs text (a string) or runs (an array).", label));
      runs.push_back(*text);
    } else if (runs_value) {
      return base::fail(fmt::format("{} needs text (a string) or runs (an array).", label));
    }
  } else {
    return base::fail(fmt::format("{} must be a string or a paragraph object.", label));
  }
  // Level: a whole non-negative JSON integer; anything else counts as 0.
  std::uint64_t level = 0;
  // Since -1 and 2.5 count as 0, only whole numbers above 8 are refused; DrawingML has nine
  // levels, 0 to 8.
  if (const Json* lvl = member(value, "level")) {
    if (lvl->is_number_unsigned()) {
      level = lvl->get<std::uint64_t>();
    } else if (lvl->is_number_integer() && lvl->get<std::int64_t>() >= 0) {
      level = static_cast<std::uint64_t>(lvl->get<std::int64_t>());
    }
    if (level > 8) return base::fail(fmt::format("{}.level must be 0\u20138.", label));
  }
  // Paragraph properties.
  EditorXmlElement p_pr = templates.paragraph ? *templates.paragraph : EditorXmlElement();
  // The name is set in both cases because a default-made element has none. Whatever is not
  // overridden below, such as bullets or spacing, carries over from the template.
  p_pr.name = dml_name(prefixes, "pPr");
  if (level > 0) {
    p_pr.set_attr("lvl", base::format_u64(level));
  } else {
    // Level 0 is the default, so the attribute is dropped; otherwise a template taken from an
    // indented paragraph would pass its level on.
    p_pr.remove_attr("lvl");
  }
  std::optional<std::string> align;
  // The paragraph's own alignment comes first, then the operation's, then what the template had.
  // An align that is not a string is passed over, not reported.
  if (const Json* own = member(value, "align"); own && own->is_string()) {
    align = own->get<std::string>();
  } else if (args.align) {
    align = args.align;
  }
  if (align) {
    auto algn = alignment_value(*align);
    if (!algn) return base::fail(std::move(algn.error()));
    p_pr.set_attr("algn", *algn);
  }
  for (const auto& [key, local] : {std::pair{"space_before", "spcBef"}, std::pair{"space_after", "spcAft"}}) {
    const Json* points = member(value, key);
    if (!points || !points->is_number()) continue;
    // spcAft comes right after spcBef, so its followers are the same list without the first entry.
    const std::span<const std::string_view> after =
        std::string_view(local) == "spcBef" ? std::span<const std::string_view>(kAfterSpcBef)
                                            : std::span<const std::string_view>(kAfterSpcBef).subspan(1);
    p_pr.child_set(spacing(prefixes, local, points->get<double>()), after);
  }
  const Json* bullet_member = member(value, "bullet");
  bool bullet_shown = false;
  // Without a bullet member the template's bullet stays. With one, the old bullet and its font are
  // cleared first, since the schema allows one of each, but bullet colour and size are kept.
  if (bullet_member) {
    auto bullet = bullet_value(*bullet_member);
    if (!bullet) return base::fail(std::move(bullet.error()));
    for (std::string_view old : {"buNone", "buAutoNum", "buChar", "buBlip", "buFont", "buFontTx"}) {
      p_pr.remove_children_named(old);
    }
    if (const auto* character = std::get_if<CharBullet>(&*bullet)) {
      EditorXmlElement font(dml_name(prefixes, "buFont"));
      font.set_attr("typeface", "Arial");
      // The font goes in before the character, as the schema orders them.
      p_pr.child_insert(std::move(font), kAfterBuFont);
      EditorXmlElement bu_char(dml_name(prefixes, "buChar"));
      bu_char.set_attr("char", character->character);
      p_pr.child_insert(std::move(bu_char), kAfterBullet);
      bullet_shown = true;
    } else if (const auto* number = std::get_if<AutoNumber>(&*bullet)) {
      EditorXmlElement auto_num(dml_name(prefixes, "buAutoNum"));
      auto_num.set_attr("type", number->scheme);
      p_pr.child_insert(std::move(auto_num), kAfterBullet);
      bullet_shown = true;
    } else {
      p_pr.child_insert(EditorXmlElement(dml_name(prefixes, "buNone")), kAfterBullet);
    }
  }
  // Placeholders take their indents from the layout, so none are written for them. Elsewhere the
  // negative indent hangs the bullet to the left of the text: at level 1, marL is 571500 and
  // indent -285750, so the bullet sits at 285750 and the text at 571500. Plain text at level 2
  // gets marL 914400.
  if (!is_placeholder) {
    const auto lvl = static_cast<std::int64_t>(level);
    if (bullet_shown) {
      p_pr.set_attr("marL", base::format_i64(kBulletIndentEmu * (lvl + 1)));
      p_pr.set_attr("indent", base::format_i64(-kBulletIndentEmu));
    } else if (!bullet_member && level > 0) {
      p_pr.set_attr("marL", base::format_i64(kLevelIndentEmu * lvl));
    }
  }
  // Paragraph style over the op's.
  auto own_style = mcp::text_run_style_read(value, label);
  if (!own_style) return base::fail(std::move(own_style.error()));
  const TextRunStyle paragraph_style = mcp::text_run_style_merge(*own_style, args.style);

  EditorXmlElement paragraph(dml_name(prefixes, "p"));
  // pPr must be the first child of a paragraph, so it goes in before any run, and is left out when
  // it would say nothing.
  if (!p_pr.children.empty() || !p_pr.attributes.empty()) paragraph.children.push_back(EditorXmlNode{std::move(p_pr)});
  for (std::size_t j = 0; j < runs.size(); ++j) {
    const Json& run = runs[j];
    std::string_view text;
    // Starting again from the paragraph's style keeps one run's bold or colour from leaking into
    // the next.
    TextRunStyle style = paragraph_style;
    if (run.is_string()) {
      text = run.get_ref<const std::string&>();
    } else if (run.is_object()) {
      if (const Json* t = member(run, "text"); t && t->is_string()) text = t->get_ref<const std::string&>();
      auto run_style = mcp::text_run_style_read(run, fmt::format("{}.runs[{}]", label, j));
      if (!run_style) return base::fail(std::move(run_style.error()));
      style = mcp::text_run_style_merge(*run_style, paragraph_style);
    } else {
      return base::fail(fmt::format("{}.runs[{}] must be a string or {{ text, bold, \u2026 }}.", label, j));
    }
    append_run(paragraph, text, run_properties(templates.run, style, prefixes), prefixes);
  }
  return paragraph;
}

// An alignment alone only sets algn on the paragraphs there are, keeping their bullets, levels
// and runs.
base::Status align_existing_paragraphs(EditorXmlElement& text_body, const std::string& align,
                                       const NsPrefixes& prefixes) {
  // Checked before the loop, so a bad value leaves every paragraph as it was.
  auto algn = alignment_value(align);
  if (!algn) return base::fail(std::move(algn.error()));
  for (auto& node : text_body.children) {
    auto* paragraph = node.element();
    if (!paragraph || xml_local_name(paragraph->name) != "p") continue;
    EditorXmlElement* p_pr = paragraph->child("pPr");
    if (!p_pr) {
      paragraph->children.insert(paragraph->children.begin(), EditorXmlNode{EditorXmlElement(dml_name(prefixes, "pPr"))});
      // Fetched again from the paragraph, because the insert moved the element into the child
      // list.
      p_pr = paragraph->children.front().element();
    }
    p_pr->set_attr("algn", *algn);
  }
  return {};
}

}  // namespace

// Changes the body in place and does not roll back: if the second paragraph is refused, the old
// paragraphs are already gone and the first new one is in. A caller that may need the old text
// keeps its own copy.
base::Status pptx_write_text_body(EditorXmlElement& text_body, const mcp::TextArgs& args, bool is_placeholder,
                                  const NsPrefixes& prefixes) {
  if (!text_body.child("bodyPr")) text_body.child_insert(EditorXmlElement(dml_name(prefixes, "bodyPr")), kBeforeLstStyle);
  if (!text_body.child("lstStyle")) text_body.child_insert(EditorXmlElement(dml_name(prefixes, "lstStyle")), kBeforeP);
  // Taken after both inserts, since adding a child can move its siblings in memory and leave an
  // earlier reference dangling.
  EditorXmlElement& body_pr = *text_body.child("bodyPr");
  if (args.autofit) {
    // The three autofit kinds exclude one another, so the old one is removed before the new one
    // goes in.
    for (std::string_view old : {"noAutofit", "normAutofit", "spAutoFit"}) body_pr.remove_children_named(old);
    body_pr.child_insert(EditorXmlElement(dml_name(prefixes, *args.autofit)), kBeforeAutofit);
  }
  if (args.vertical_align) body_pr.set_attr("anchor", *args.vertical_align);
  if (args.wrap) body_pr.set_attr("wrap", *args.wrap ? "square" : "none");

  // An empty list means the text stays, not that it is cleared; the body properties above have
  // been applied either way.
  if (args.paragraphs.empty()) {
    if (args.align) {
      if (auto aligned = align_existing_paragraphs(text_body, *args.align, prefixes); !aligned) return aligned;
    }
  } else {
    // This must come before the removal below, or there would be no first paragraph left to copy
    // from.
    const Templates templates = read_templates(text_body, prefixes);
    text_body.remove_children_named("p");
    for (std::size_t i = 0; i < args.paragraphs.size(); ++i) {
      auto paragraph = build_paragraph(args.paragraphs[i], i, args, templates, is_placeholder, prefixes);
      if (!paragraph) return base::fail(std::move(paragraph.error()));
      // Going in before extLst places each paragraph after those already added, so they keep the
      // order of the arguments.
      text_body.child_insert(std::move(*paragraph), kTextBodyBeforeExtLst);
    }
  }
  // The schema asks for at least one paragraph, so a body that had none gets an empty one.
  if (!text_body.child("p")) text_body.child_insert(EditorXmlElement(dml_name(prefixes, "p")), kTextBodyBeforeExtLst);
  return {};
}

}  // namespace pelnor::office

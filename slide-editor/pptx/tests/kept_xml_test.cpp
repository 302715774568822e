/*
 * Checks how pieces of a part that are carried along as text are cut out, and the lookups around
 * them. A kept subtree must parse alone, so it gains the namespace declarations it uses from the
 * scope gathered by part_context_collect_ns, and extension and theme pieces with relationship ids
 * are left out. The later tests cover part keys, relationship lookup, media types by extension,
 * and the entry point that turns a reader's outcome into a presentation or an error.
 */
#include "slide-editor/pptx/kept_xml.h"

#include <gtest/gtest.h>

#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace kept_xml_test {

// A parse failure prints the XML and yields an empty element, so the remaining checks in the test
// still run.
PptxXmlElement parse(std::string_view xml) {
  auto r = pptx_xml_parse(xml);
  EXPECT_TRUE(r.has_value()) << xml;
  return r ? std::move(*r) : PptxXmlElement();
}

// What is in scope where a subtree is cut out. The first test never uses `p`, so that an unneeded
// declaration can be seen to stay out.
const std::vector<NsDecl> kScope = {{"xmlns", "d"}, {"xmlns:a", "A"}, {"xmlns:p", "P"}, {"xmlns:r", "R"}};

TEST(PptxKeptXml, SubtreeGetsTheDeclarationsItUses) {
  const PptxXmlElement e = parse("<a:ext uri=\"u\"><a:x xml:lang=\"en\"/></a:ext>");
  // Added declarations follow the element's own attributes. The `xml` prefix is predefined by the
  // XML standard and needs none.
  EXPECT_EQ(pptx_xml_subtree_to_string(e, kScope), "<a:ext uri=\"u\" xmlns:a=\"A\"><a:x xml:lang=\"en\"/></a:ext>");
  // A declaration the element carries itself is not repeated; prefixes of
  // attributes count; "xmlns" is never added.
  const PptxXmlElement own = parse("<a:e xmlns:a=\"mine\" r:id=\"\"/>");
  EXPECT_EQ(pptx_xml_subtree_to_string(own, kScope), "<a:e xmlns:a=\"mine\" r:id=\"\" xmlns:r=\"R\"/>");
  EXPECT_EQ(pptx_xml_subtree_to_string(parse("<e/>"), kScope), "<e/>");

  std::set<std::string, std::less<>> prefixes;
  // xmlns:q declares a prefix without using it, xml is built in, and <g/> has no prefix, so a, b
  // and d remain.
  pptx_xml_collect_prefixes(parse("<a:e xmlns:q=\"1\" xml:space=\"p\" b:c=\"\"><d:f/><g/></a:e>"), 0, prefixes);
  EXPECT_EQ(prefixes, (std::set<std::string, std::less<>>{"a", "b", "d"}));
}

TEST(PptxKeptXml, RelationshipIds) {
  struct Case {
    std::string_view name, value;
    bool want;
  };
  // The attribute needs a prefix other than xmlns, a known local name in exact case, and a value.
  // The prefix need not be "r", since a document may bind another one; in "a:b:href" the part
  // after the last colon counts.
  const Case cases[] = {
      {"r:id", "rId1", true},   {"r:embed", "x", true}, {"r:link", "x", true},  {"x:dm", "x", true},
      {"r:id", "", false},      {"id", "rId1", false},  {"xmlns:id", "u", false}, {"r:uri", "x", false},
      {"a:b:href", "x", true},  {"r:Id", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pptx_xml_is_rel_id_attr(c.name, c.value), c.want) << c.name;

  const PptxXmlElement e = parse("<e r:id=\"a\" id=\"no\"><f r:embed=\"b\" r:link=\"c\"><g r:pict=\"d\"/></f></e>");
  std::vector<std::string> ids;
  pptx_xml_collect_rel_ids(e, 0, ids);
  // Ids come in document order, an element's own before those of its children.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(pptx_xml_has_rel_refs(e));
  // Neither an id without a prefix nor an empty embed counts as a reference.
  EXPECT_FALSE(pptx_xml_has_rel_refs(parse("<e id=\"x\"><f r:embed=\"\"/></e>")));
}

TEST(PptxKeptXml, Keepers) {
  // Only the "plain" entry may survive. The "rel" entry holds an id that would mean nothing once
  // cut from its part, the first is dropped although it holds no id, and p:other is not an "ext".
  const PptxXmlElement ext_lst = parse(
      "<p:extLst> <p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p15:sldGuideLst/></p:ext>"
      "<p:ext uri=\"rel\"><x r:id=\"rId3\"/></p:ext><p:ext uri=\"plain\"><p14:x/></p:ext><p:other/></p:extLst>");
  const std::vector<NsDecl> root = {{"xmlns:p", "P"}, {"xmlns:p14", "P14"}, {"xmlns:p15", "P15"}};
  EXPECT_EQ(ext_list_keep_xml(ext_lst.children, "ext", root),
            "<p:ext uri=\"plain\" xmlns:p=\"P\" xmlns:p14=\"P14\"><p14:x/></p:ext>");
  // An id on the ext element itself rules it out just as one further down does.
  EXPECT_EQ(ext_list_keep_xml(parse("<l><ext r:embed=\"x\"/></l>").children, "ext", root), "");
  // An empty embed refers to nothing, so this entry is kept. No declaration is added, because
  // `root` has none for r.
  EXPECT_EQ(ext_list_keep_xml(parse("<l><ext r:embed=\"\"/></l>").children, "ext", root), "<ext r:embed=\"\"/>");

  const PptxXmlElement theme = parse(
      "<a:theme><a:objectDefaults><a:spDef><a:blip r:embed=\"rId1\"/></a:spDef></a:objectDefaults>"
      "<a:extraClrSchemeLst/><a:custClrLst/></a:theme>");
  // a:objectDefaults is lost because of the r:embed deep inside it. a:custClrLst is not kept
  // either, although it holds no id.
  EXPECT_EQ(theme_collect_kept_xml(theme.children, {}), "<a:extraClrSchemeLst/>");

  const PptxXmlElement sp_pr = parse("<p:spPr><a:sp3d r:id=\"x\"/><a:xfrm/>\n<a:scene3d><a:camera/></a:scene3d></p:spPr>");
  // Unlike the extension list, this one keeps an element with a relationship id. a:xfrm and the
  // line break between the elements are left out.
  EXPECT_EQ(xml_children_to_strings(sp_pr.children, {}), "<a:sp3d r:id=\"x\"/><a:scene3d><a:camera/></a:scene3d>");
  EXPECT_EQ(xml_children_to_strings(parse("<p:spPr/>").children, {}), "");
}

// Filters the list in place: an ext goes when it holds a dataModelExt at any depth, whatever the
// prefixes. The text "t", a dataModelExt directly in the list and one under <other> stay, because
// only ext elements are removed.
TEST(PptxKeptXml, DataModelExtsAreDropped) {
  PptxXmlElement lst = parse(
      "<l><ext uri=\"1\"><x><dsp:dataModelExt/></x></ext>t<ext uri=\"2\"/><dataModelExt/>"
      "<other><dataModelExt/></other><a:ext><dataModelExt/></a:ext></l>");
  pptx_xml_drop_data_model_exts(lst.children);
  std::string out;
  xml_subtree_write(lst, out);
  EXPECT_EQ(out, "<l>t<ext uri=\"2\"/><dataModelExt/><other><dataModelExt/></other></l>");
}

TEST(PptxKeptXml, NestedNamespaceFilter) {
  const PptxXmlElement root = parse(
      "<p:sld xmlns:a=\"A\" xmlns:p=\"P\"><x xmlns:a=\"A\" xmlns:p14=\"one\"><y xmlns:x=\"X\"/></x>"
      "<z xmlns:p14=\"two\" xmlns=\"D\"/></p:sld>");
  PartContext ctx;
  part_context_collect_ns(root, ctx);
  EXPECT_EQ(ctx.root_ns, (std::vector<NsDecl>{{"xmlns:a", "A"}, {"xmlns:p", "P"}}));
  // The inner xmlns:a repeats the root's and adds nothing; p14 is bound to both "one" and "two",
  // so no single declaration would be right; the default xmlns is not collected. Only x is left.
  EXPECT_EQ(ctx.nested_ns, (std::vector<NsDecl>{{"xmlns:x", "X"}}));
  // The root's declarations come before the nested ones.
  EXPECT_EQ(part_context_full_scope(ctx), (std::vector<NsDecl>{{"xmlns:a", "A"}, {"xmlns:p", "P"}, {"xmlns:x", "X"}}));
}

TEST(PptxPartContext, KeysRelationshipsAndTargets) {
  // Keys let differently written names of one part compare equal: leading slashes go, backslashes
  // turn into slashes, and only ASCII letters are lowered, so the bytes of \xC3\x89 stay.
  EXPECT_EQ(opc_part_key("/ppt/Slides/Slide1.xml"), "ppt/slides/slide1.xml");
  EXPECT_EQ(opc_part_key("ppt\\media\\image1.PNG"), "ppt/media/image1.png");
  EXPECT_EQ(opc_part_key("//\xC3\x89.XML"), "\xC3\x89.xml");
  EXPECT_EQ(opc_part_key(""), "");
  EXPECT_EQ(opc_path_segments("/a//b/c/"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(opc_path_segments("").empty());

  const std::vector<Relationship> rels = {
      {"rId1", "slideMaster", "http://x/slideMaster", "m1.xml", "ppt/m1.xml", false},
      {"rId2", "slide", "http://x/slide", "s.xml", "ppt/S.xml", false},
      {"rId1", "slide", "http://x/slide", "dup.xml", "ppt/dup.xml", false},
      {"rId3", "slideMaster", "http://x/slideMaster", "http://e", "http://e", true},
  };
  const PartContext ctx("ppt/presentation.xml", rels);
  // The context's lookup must agree with the plain search through the list for hits, misses, wrong
  // case and the empty id.
  for (const std::string_view id : {"rId1", "rId2", "rId3", "rId4", "rid1", ""}) {
    EXPECT_EQ(ctx.rel_by_id(id), relationship_by_id(ctx.rels(), id)) << id;
  }
  // rId1 occurs twice; the first entry wins.
  EXPECT_EQ(ctx.rel_by_id("rId1")->target, "m1.xml");
  const PartContext copy = ctx;  // the index survives copies
  EXPECT_EQ(copy.rel_by_id("rId2")->resolved, "ppt/S.xml");
  std::vector<std::string> masters;
  rels_targets_by_type(rels, "slideMaster", masters);
  // The external relationship is returned as well, with its address as the target.
  EXPECT_EQ(masters, (std::vector<std::string>{"ppt/m1.xml", "http://e"}));
}

TEST(PptxReadEntry, ContentTypesByExtension) {
  struct Case {
    std::string_view name, type;
  };
  // The text after the last dot decides, in any ASCII case: "archive.tar.gz" is judged by "gz". A
  // trailing space belongs to the extension and spoils the match, and so does the slash in
  // "a.b/c".
  const Case cases[] = {
      {"ppt/media/image1.PNG", "image/png"},
      {"photo.JPE", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"clip.m4v", "video/mp4"},
      {"m.glb", "model/gltf-binary"},
      {"v.svg", "image/svg+xml"},
      {"font.fntdata", "application/x-fontdata"},
      {"data.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"archive.tar.gz", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"name.", "application/octet-stream"},
      {"image.png ", "application/octet-stream"},
      {"a.b/c", "application/octet-stream"},
      {"x.\xC3\x89MF", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(media_content_type_by_ext(c.name), c.type) << c.name;
}

TEST(PptxReadEntry, PassesThePresentationOrTheErrorOn) {
  const std::vector<uint8_t> bytes = {'P', 'K'};
  // The reader is passed in, so these two bytes are never parsed here. A skipped slide does not
  // make the read fail; the presentation is still handed over.
  auto ok = pptx_read_presentation(bytes, [](std::span<const uint8_t>) -> std::expected<ReadOutcome, PptxError> {
    ReadOutcome outcome;
    outcome.presentation.first_slide_number = 7;
    outcome.skipped_slides = {"ppt/slides/slide9.xml"};
    return outcome;
  });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->first_slide_number, 7u);

  auto bad = pptx_read_presentation(bytes, [](std::span<const uint8_t>) -> std::expected<ReadOutcome, PptxError> {
    return std::unexpected(PptxError{PptxErrorKind::NotPptx, "ppt/slides/slide1.xml is not a presentation part"});
  });
  ASSERT_FALSE(bad.has_value());
  // The error passes through unchanged; display() puts the wording for its kind before the detail.
  EXPECT_EQ(bad.error().display(), "not a PPTX file: ppt/slides/slide1.xml is not a presentation part");

  // With the default reader the same two bytes are really opened, and they are too short for a zip
  // archive.
  auto real = pptx_read_presentation(bytes);
  ASSERT_FALSE(real.has_value());
  EXPECT_EQ(real.error().kind, PptxErrorKind::NotPptx);
  EXPECT_EQ(real.error().display(), "not a PPTX file: Not a zip archive");
  EXPECT_EQ((PptxError{PptxErrorKind::WriteFailed, "x"}.display()), "write failed: x");
}

}  // namespace kept_xml_test
}  // namespace quarvelin::pptx

// The pure pieces of the chart handlers: the file and deck reference parsers, the AI client
// recognition, and the delivery scripts, which must carry any outside value only as JSON text.
#include <gtest/gtest.h>

#include "api/chart_ops.h"
#include "api/handlers/client_identify.h"
#include "api/handlers/handler_frame.h"
#include "api/handlers/window_requests.h"
#include "base/fs.h"
#include "base/json.h"
#include "google/gslides_chart_ref.h"
#include "pptx_file/chart_ref.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// The two numbers are taken from the right, so a file id may itself contain slashes: "a/b/3/4"
// gives file "a/b", slide 3, shape 4. Surrounding spaces are dropped and the prefix is optional.
TEST(ChartRefParsers, PptxFileReferencesSplitIntoThreeIds) {
  struct Case {
    const char* text;
    std::optional<pptx_file::PptxFileChartRef> ref;
    std::string error;
  };
  // Follows the offending text when there are fewer than three parts; a part that is present but
  // bad gets its own message.
  const std::string expected =
      " is not a presentation chart ref. Expected pptx-file:<file>/<slide id>/<shape id>, as returned by list_charts "
      "with file_path.";
  // Ids are unsigned 32-bit: 4294967295 is the largest accepted, and 4294967296 is refused instead
  // of wrapping to 0. A trailing slash leaves an empty shape id, reported as not a number. The
  // empty file id is reported when both numbers are good.
  const Case cases[] = {
      {"pptx-file:f1/256/4", pptx_file::PptxFileChartRef{"f1", 256, 4}, ""},
      {"  pptx-file:f1/256/4 ", pptx_file::PptxFileChartRef{"f1", 256, 4}, ""},
      {"f1/7/8", pptx_file::PptxFileChartRef{"f1", 7, 8}, ""},
      {"pptx-file:a/b/3/4", pptx_file::PptxFileChartRef{"a/b", 3, 4}, ""},
      {"pptx-file:f1/4294967295/0", pptx_file::PptxFileChartRef{"f1", 4294967295u, 0}, ""},
      {"pptx-file:", std::nullopt, "pptx-file:" + expected},
      {"pptx-file:f1/2", std::nullopt, "pptx-file:f1/2" + expected},
      {"pptx-file:f1/x/4", std::nullopt, "pptx-file:f1/x/4: slide id must be a number."},
      {"pptx-file:f1/-1/4", std::nullopt, "pptx-file:f1/-1/4: slide id must be a number."},
      {"pptx-file:f1/4294967296/4", std::nullopt, "pptx-file:f1/4294967296/4: slide id must be a number."},
      {"pptx-file:f1/2/", std::nullopt, "pptx-file:f1/2/: shape id must be a number."},
      {"pptx-file:/2/3", std::nullopt, "pptx-file:/2/3: the file id is empty."},
  };
  for (const Case& c : cases) {
    auto got = pptx_file::pptx_file_chart_ref_parse(c.text);
    // A row with a ref must parse; a row without one must fail with exactly its error text.
    if (c.ref) {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
      EXPECT_EQ(*got, *c.ref) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error(), c.error) << c.text;
    }
  }
  // Writing a reference always adds the prefix, so one read as "f1/7/8" would come back as
  // "pptx-file:f1/7/8".
  EXPECT_EQ(pptx_file::pptx_file_chart_ref_text({"f1", 2, 3}), "pptx-file:f1/2/3");
}

// Unlike the presentation file form, this one takes exactly three parts: "a/b/c/d" is refused, not
// read with a slash inside the first id. Every failure shares one message that quotes the input,
// prefix included.
TEST(ChartRefParsers, GSlidesReferencesNeedThreeNonEmptyIds) {
  const std::string tail =
      "\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image id>, as list_charts "
      "returns.";
  auto ok = google::gslides_chart_ref_parse(" gslides:deck/p1/img ");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (google::GSlidesChartRef{"deck", "p1", "img"}));
  EXPECT_EQ(google::gslides_chart_ref_parse("deck/p1/img").value(), *ok);
  EXPECT_EQ(google::gslides_chart_ref_text(*ok), "gslides:deck/p1/img");
  for (const char* bad : {"gslides:", "gslides:deck/p1", "gslides:deck//img", "gslides:a/b/c/d", "gslides:/p/i"}) {
    auto got = google::gslides_chart_ref_parse(bad);
    ASSERT_FALSE(got.has_value()) << bad;
    EXPECT_EQ(got.error(), "\"" + std::string(bad) + tail);
  }
}

// A name that matches settles the answer; the ancestor processes matter when the name says
// nothing.
TEST(ClientIdentify, NameRulesThenAncestorRulesInOrder) {
  struct Case {
    const char* name;
    const char* ancestors;
    std::optional<std::string_view> id;
  };
  // Rule order decides the mixed rows: "Cursor with Claude Code" is cursor, and "Cursor Helper
  // codex" is cursor too. Among ancestors, a program called exactly claude means claude-code, but
  // a path inside Claude.app means claude-desktop even when the program is lowercase claude.
  // "claude-helper" is not an exact match and also gives claude-desktop. Case is ignored
  // throughout.
  const Case cases[] = {
      {"  Claude-Code  ", "", "claude-code"},
      {"CLAUDE CODE", "", "claude-code"},
      {"claude-ai", "", "claude-desktop"},
      {"Cursor with Claude Code", "", "cursor"},
      {"ChatGPT", "", "codex"},
      {"open-code", "", "opencode"},
      {"Antigravity", "", "antigravity"},
      {"", "/usr/bin/node /home/me/.local/bin/claude", "claude-code"},
      {"", "zsh\tclaude\nnode", "claude-code"},
      {"", "/Applications/Claude.app/Contents/MacOS/Claude", "claude-desktop"},
      {"", "/Applications/Claude.app/Contents/MacOS/claude", "claude-desktop"},
      {"", "claude-helper", "claude-desktop"},
      {"", "Cursor Helper codex", "cursor"},
      {"", "OPENCODE", "opencode"},
      {"", "bash\xe2\x80\x83/opt/claude", "claude-code"},  // split on U+2003 too
      {"my-editor", "bash zsh", std::nullopt},
      {" ", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mcp_client_identify(c.name, c.ancestors), c.id) << c.name << " | " << c.ancestors;
}

// Every script is the fixed head, one JSON text (two for apply), and the fixed tail; a hostile
// value comes back unchanged from the JSON text between them.
TEST(ChartHandlersScripts, OutsideValuesStayInsideTheJsonText) {
  // Each piece could break out of a carelessly built script: a double quote and backslash end or
  // bend a string, the closing tag ends a script element, U+2028 counted as a line break in older
  // JavaScript strings, and the rest closes a call and starts another.
  const std::string nasty = "\" \\ </script> \xe2\x80\xa8 '); x(); //";
  // The text serves as a key as well as a value, since both have to be escaped.
  const Json data = Json{{"title", nasty}, {nasty, {1, 2}}};
  const std::string id = "1e0c4a5e-0000-4000-8000-000000000000";

  // Cuts out what lies between the fixed head and the first match of the tail, then parses it. If
  // a value escaped its JSON text, the slice would fail to parse or differ from the payload. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto between = [](const std::string& script, std::string_view head, std::string_view tail_start) {
    EXPECT_TRUE(script.starts_with(head));
    const auto end = script.find(tail_start, head.size());
    EXPECT_NE(end, std::string::npos);
    return base::json::parse(std::string_view(script).substr(head.size(), end - head.size()));
  };
  const Json svg = svg_export_payload(id, nasty);
  auto svg_back = between(svg_export_script(svg), kScriptHead, ";let n=0;const max=120;");
  ASSERT_TRUE(svg_back.has_value());
  EXPECT_EQ(*svg_back, svg);
  EXPECT_EQ(svg.at("filePath"), nasty);
  // The script polls every 100 ms and gives up after 120 tries, about 12 seconds. An exception is
  // swallowed and counts as a try, so a page still loading gets another chance; one call that
  // returns ends the polling.
  EXPECT_TRUE(svg_export_script(svg).ends_with(
      "typeof window.__halvestromExportSvg==='function'){window.__halvestromExportSvg(p);clearInterval(t);return;}}"
      "catch(_e){}n++;if(n>=max)clearInterval(t);},100);})();"));

  const Json save = save_png_payload(id, nasty);
  auto save_back = between(save_png_script(save), kScriptHead, ";let n=0;const max=120;");
  ASSERT_TRUE(save_back.has_value());
  EXPECT_EQ(*save_back, save);
  EXPECT_NE(save_png_script(save).find("window.__halvestromSavePng(p)"), std::string::npos);

  // The request id travels as a second JSON text, not inside the first, so the payload is checked
  // up to ";const r=" and the id after it.
  const std::string apply = apply_script(data, nullptr, id);
  auto p = between(apply, kScriptHead, ";const r=");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, (Json{{"chartData", data}, {"chartPatch", nullptr}}));
  // The 9 is the length of ";const r=". The id takes its own length plus 2 for the quotes, 38
  // characters here.
  const auto r_at = apply.find(";const r=") + 9;
  EXPECT_EQ(apply.substr(r_at, id.size() + 2), "\"" + id + "\"");
  // Finding the function is not enough here: polling stops early only when the call returns a true
  // value, so a page that declines is asked again, up to 80 tries.
  EXPECT_TRUE(apply.substr(r_at + id.size() + 2)
                  .starts_with(";let n=0;const max=80;const t=setInterval(function(){try{if(typeof "
                               "window.__halvestromApplyMcpPayload==='function'){const ok=window."
                               "__halvestromApplyMcpPayload(p,r); if(ok){clearInterval(t); return;}}else if("));
  // In the payload form the id is a member of the object, unlike in the script.
  EXPECT_EQ(apply_payload(data, nullptr, id), (Json{{"chartData", data}, {"chartPatch", nullptr}, {"requestId", id}}));

  const Json op = chart_op_payload(nasty, data, id);
  auto op_back = between(chart_op_script(op), kScriptHead, ";let n=0;const max=120;");
  ASSERT_TRUE(op_back.has_value());
  EXPECT_EQ(*op_back, op);
  // This script carries no outside value, and the guard makes it do nothing on a page that lacks
  // the function.
  EXPECT_EQ(kSaveAsScript, "window.__halvestromMenuAction && window.__halvestromMenuAction('menu:save-as');");
}

// A file the machine will not take is the assistant's to place elsewhere: a refusal that says
// why, with the path on one line, for every error a write meets; any other failure stays the
// Hub's own.
TEST(WriteFailureRefusal, EveryErrorOfAWriteIsSaidInTheToolsWords) {
  // Passed in lower case with no full stop, because the message either joins it on after "or" or
  // makes it a sentence of its own with a capital.
  const std::string instead = "choose a file_path in a folder you can write to";
  struct Case {
    int err;
    std::string text;
  };
  // The newline in the path must come out as a backslash and an n, keeping the message on one
  // line. EIO and EXDEV share the general wording, which quotes the system's own text; the others
  // name their cause and, where space or size is the trouble, a further remedy.
  const Case cases[] = {
      {EROFS, "/d/a\\nb.png cannot be written: its folder is on a read-only file system; nothing was written. Choose a "
              "file_path in a folder you can write to."},
      {ENOSPC, "/d/a\\nb.png cannot be written: the disk is full; nothing was written. Free some space there, or "
               "choose a file_path in a folder you can write to."},
      {EDQUOT, "/d/a\\nb.png cannot be written: the disk quota is used up; nothing was written. Free some space there, "
               "or choose a file_path in a folder you can write to."},
      {EACCES, "/d/a\\nb.png cannot be written: Hub may not write in its folder (permission denied); nothing was "
               "written. Choose a file_path in a folder you can write to."},
      {EFBIG, "/d/a\\nb.png cannot be written: the file would be larger than the Hub may write there (File too "
              "large); nothing was written. Make it smaller (fewer or smaller pictures), or choose a file_path in a "
              "folder you can write to."},
      {EIO, "/d/a\\nb.png cannot be written: the system did not take the write (Input/output error); nothing was "
            "written. Choose a file_path in a folder you can write to."},
      {EXDEV, "/d/a\\nb.png cannot be written: the system did not take the write (Invalid cross-device link); "
              "nothing was written. Choose a file_path in a folder you can write to."},
  };
  for (const Case& c : cases) {
    // The function gets no error number, only the failure message, so it must recognise the cause
    // from the errno text inside it.
    const auto refused = write_failure_refusal("could not create /d/a\nb.png: " + base::errno_text(c.err), "/d/a\nb.png", instead);
    ASSERT_TRUE(refused.has_value()) << c.err;
    EXPECT_EQ(refused->status, 422);
    EXPECT_TRUE(refused->refused);
    EXPECT_EQ(refused->message, c.text);
    // On the wire the refusal becomes a JSON object with the message under "refused", with the
    // status kept at 422.
    const Reply reply = reply_of(std::unexpected(*refused));
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(base::json::parse(reply.body).value(), (Json{{"refused", c.text}}));
  }
  // With no errno text in the message there is no cause to explain, so nothing is returned. The
  // read failure below does carry one, which shows that the errno text alone does not make a
  // refusal.
  EXPECT_FALSE(write_failure_refusal("failed to lock pending mcp exports", "/d/x", instead));
  // A file that could not be read is no folder that cannot be written.
  EXPECT_FALSE(write_failure_refusal("Could not read /d/x.pptx: " + base::errno_text(EACCES), "/d/x.pptx", instead));
}

}  // namespace
}  // namespace pelnor::api::handlers

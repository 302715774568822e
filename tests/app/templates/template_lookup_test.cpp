// Google templates named in words: by id, by name, by "Space / Name", with the request's
// project breaking ties, and the messages that say what to pass instead.
#include "google_template_fixture.h"
#include "templates/template_lookup.h"

namespace pelnor::template_test {
namespace template_lookup_test {

using templates::TemplateSpace;

// Drives the slide and document template lookups with typed text against one small set of saved
// Google templates. A single test fills the store through put_google, then walks one table of
// texts that find an id or end in a tie, and a second table of texts that find nothing, comparing
// whole messages. The store is shared by the whole test and changed as it goes: filled first, then
// emptied, then made to fail on load, so the later checks depend on the steps before them.
const TemplateSpace kSales{"project", "hp-1", "Sales"};
const TemplateSpace kAcme{"organization", "org-9", "Acme"};

class TemplateLookup : public GoogleTemplateFixture {};

TEST_F(TemplateLookup, FindsByIdNameAndSpaceAndReportsTies) {
  // Two templates share the name "Board deck", one in the Sales project and one without a space.
  // The third has the id "Plan", which is also the name of t-org, and t-slash carries the space
  // separator inside its own name.
  put_google({google("gslides", "t-sales", "Board deck", "deck-1", kSales), google("gslides", "t-own", "Board deck", "deck-2"),
              google("gslides", "Plan", "Other", "deck-3"), google("gslides", "t-org", "Plan", "deck-4", kAcme),
              google("gslides", "t-slash", "Q1 / Q2", "deck-5")},
             {google("gdocs", "d-1", "Memo", "doc-1"), google("gdocs", "d-2", "Memo", "doc-2", kSales)});
  // The tie message quotes the typed text after trimming, so " board DECK " appears as "board
  // DECK". The candidates appear as "Space / Name", or as the bare name when there is no space.
  const auto tie = [](std::string typed) {
    return "More than one template is called \"" + typed +
           "\": \"Sales / Board deck\", \"Board deck\". Pass the one you mean.";
  };
  struct Case {
    std::string text;
    std::optional<std::string> project;
    std::string found;  // the id, or the message
  };
  // A project helps only when one of the tied templates is in it: "hp-1" picks t-sales, while
  // "hp-other" leaves the tie. "Q1 / Q2" must match as a whole name, or it would be taken as
  // template "Q2" in a space "Q1".
  const Case cases[] = {
      {"Plan", std::nullopt, "Plan"},  // an id that is also another template's name: the id wins
      {"  t-own ", std::nullopt, "t-own"},
      {" board DECK ", std::nullopt, tie("board DECK")},
      {"board deck", "hp-1", "t-sales"},
      {"board deck", "hp-other", tie("board deck")},
      {"Sales / Board deck", std::nullopt, "t-sales"},
      {"Sales (this project) / board deck", std::nullopt, "t-sales"},
      {"hp-1 / Board deck", std::nullopt, "t-sales"},
      {"Personal / Board deck", std::nullopt, "t-own"},
      {"Organization / Plan", std::nullopt, "t-org"},
      {"Organization (Acme) / Plan", std::nullopt, "t-org"},
      {"acme / Plan", std::nullopt, "t-org"},
      {"org-9 / Plan", std::nullopt, "t-org"},
      {"Q1 / Q2", std::nullopt, "t-slash"},
  };
  for (const auto& c : cases) {
    const auto found = templates::slide_template_resolve(app(), c.text, c.project);
    // One string column serves both outcomes: the id on success, the message on failure.
    EXPECT_EQ(found ? found->id : found.error(), c.found) << c.text;
  }

  struct Missing {
    std::string text;
    std::string message;
  };
  // The list follows stored order, and "Other" is the name of the template whose id is "Plan".
  const std::string hub_has = "Hub has \"Sales / Board deck\", \"Board deck\", \"Other\", \"Organization (Acme) / Plan\", "
                              "\"Q1 / Q2\".";
  // A name that belongs to another kind of template gets advice for that kind before the plain "No
  // saved template" answer. These messages quote the text untrimmed, as in "\" blank \"".
  const Missing missing[] = {
      {" blank ", "\" blank \" is a PowerPoint template. Pass file_path (an absolute .pptx path) to create a PowerPoint "
                  "file from it."},
      {"memo", "\"memo\" is a Google Docs template; create_presentation makes a Google Doc from it when file_path is "
               "left out."},
      {"Nothing", "No saved template \"Nothing\". " + hub_has},
      {"\xc3\xa9 / Plan", "No saved template \"\xc3\xa9 / Plan\". " + hub_has},
  };
  for (const auto& m : missing) EXPECT_EQ(templates::slide_template_resolve(app(), m.text, std::nullopt).error(), m.message);

  EXPECT_EQ(templates::doc_template_resolve(app(), "Nope ", std::nullopt).error(),
            "No saved Google Docs template \"Nope \". Hub has \"Memo\", \"Sales / Memo\".");
  // Without a project the two Memos would tie; hp-1 is the project of d-2.
  EXPECT_EQ(templates::doc_template_resolve(app(), "memo", "hp-1")->id, "d-2");
  EXPECT_TRUE(templates::template_names_google_doc(app(), "Memo", std::nullopt));  // two of them: still a document
  EXPECT_FALSE(templates::template_names_google_doc(app(), "Plan", std::nullopt));
  EXPECT_FALSE(templates::template_names_google_doc(app(), "Nothing", std::nullopt));

  // With both lists empty the message says where to add a template, because there are no names to
  // offer.
  put_google({}, {});
  EXPECT_EQ(templates::slide_template_resolve(app(), " x", std::nullopt).error(),
            "No Google Slides templates are saved in Hub. Add \" x\" under Templates, then retry.");
  EXPECT_EQ(templates::doc_template_resolve(app(), "x", std::nullopt).error(),
            "No Google Docs templates are saved in Hub. Add \"x\" under Templates \u2192 Google Docs, then retry.");
  store_->load_error = "Could not store templates: gone";
  EXPECT_FALSE(templates::template_names_google_doc(app(), "Memo", std::nullopt));
  // The lists are still empty here, yet the load error is passed on instead of the "No Google
  // Slides templates are saved" message.
  EXPECT_EQ(templates::slide_template_resolve(app(), "Memo", std::nullopt).error(), "Could not store templates: gone");
}

}  // namespace template_lookup_test
}  // namespace pelnor::template_test

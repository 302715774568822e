// Which typed space names name a template's space.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "templates/template_space_match.h"

namespace pelnor::templates {
namespace {

// Runs template_space_matches over a table that pairs a template's space, or none, with a typed
// name and the expected answer. The cases share three sample spaces, one for each kind, and no
// case depends on another.
struct SpaceNameCase {
  // Printed when the case fails, to tell which row it was.
  const char* name;
  std::optional<TemplateSpace> space;
  std::string typed;
  bool matches;
};

const TemplateSpace kAcme{"organization", "org-7", "Acme"};
const TemplateSpace kSales{"project", "hp-1", "Sales"};
const TemplateSpace kUser{"user", "u-1", "Mine"};

TEST(GslidesWriteSpaceNames, TypedNamesAgainstEachKindOfSpace) {
  // Names and labels match in any ASCII case with outer blanks removed, a no-break space included,
  // but ids must match exactly: "org-7" does, "ORG-7" does not. The suffix "(this project)" is cut
  // only in this lower-case spelling, so "Personal (This Project)" stays whole and fails.
  // "Personal" is the label of a missing space and of a user space, and "Organization" names only
  // a space of that type. A name must match to its end, so "Acme team" is not "Acme".
  const SpaceNameCase cases[] = {
      {"no space: Personal", std::nullopt, "Personal", true},
      {"no space: other case and blanks", std::nullopt, "  pERSONAL \t", true},
      {"no space: with the project suffix", std::nullopt, "Personal (this project)", true},
      {"no space: suffix without a blank", std::nullopt, "personal(this project)", true},
      {"no space: suffix in other case is not cut", std::nullopt, "Personal (This Project)", false},
      {"no space: anything else", std::nullopt, "Sales", false},
      {"no space: empty", std::nullopt, "", false},
      {"organization: the word", kAcme, "organization", true},
      {"organization: the label in any case", kAcme, "ORGANIZATION (acme)", true},
      {"organization: the name in any case", kAcme, " acme ", true},
      {"organization: the name followed by words", kAcme, "Acme team", false},
      {"organization: the id exactly", kAcme, "org-7", true},
      {"organization: the id in other case", kAcme, "ORG-7", false},
      {"organization: Personal is not it", kAcme, "Personal", false},
      {"project: the name in any case", kSales, "sales", true},
      {"project: the name with the suffix", kSales, "Sales (this project)", true},
      {"project: the id exactly", kSales, "hp-1", true},
      {"project: the id with the suffix", kSales, "hp-1 (this project)", true},
      {"project: the id in other case", kSales, "HP-1", false},
      {"project: the word Organization", kSales, "Organization", false},
      {"project: Personal", kSales, "Personal", false},
      {"user space: its label Personal", kUser, "personal", true},
      {"user space: its name", kUser, "MINE", true},
      {"non-ASCII letters keep their case", TemplateSpace{"project", "p", "Équipe"}, "équipe", false},
      {"non-ASCII name as stored", TemplateSpace{"project", "p", "Équipe"}, "\u00a0Équipe ", true},
  };
  for (const SpaceNameCase& c : cases) {
    EXPECT_EQ(template_space_matches(c.space, c.typed), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace pelnor::templates

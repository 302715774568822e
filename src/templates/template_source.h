#pragma once
// Where the project links read the Google Slides and Docs templates: their names and the space
// each is shared in. The template store plugs in here; until then the stand-in has none.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "templates/template_space.h"

namespace pelnor::templates {

struct TemplateRef {
  std::string name;
  std::optional<TemplateSpace> space;
};

class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  virtual base::Result<std::vector<TemplateRef>> slide_templates_load() = 0;
  virtual base::Result<std::vector<TemplateRef>> doc_templates_load() = 0;
};

// A source with fixed lists (the stand-in has empty ones; tests give their own).
class ListTemplateSource : public TemplateSource {
 public:
  ListTemplateSource() = default;
  ListTemplateSource(std::vector<TemplateRef> slides, std::vector<TemplateRef> docs)
      : slides_(std::move(slides)), docs_(std::move(docs)) {}
  base::Result<std::vector<TemplateRef>> slide_templates_load() override { return slides_; }
  base::Result<std::vector<TemplateRef>> doc_templates_load() override { return docs_; }

 private:
  std::vector<TemplateRef> slides_;
  std::vector<TemplateRef> docs_;
};

// The process-wide source.
TemplateSource& template_source();

}  // namespace pelnor::templates

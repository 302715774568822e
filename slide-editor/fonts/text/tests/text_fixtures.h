#pragma once
// Test support for text layout: the font folder (the font-database fixture tree plus the
// layout test font) set for the process-wide database before any test runs, a small deck
// whose theme names the fonts, and builders of text bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/vocabulary.h"
#include "testing/temp_home.h"

namespace quarvelin::fonts::testing {

inline std::filesystem::path text_fixture_windir() { return std::filesystem::path(TEXT_FIXTURE_DIR) / "tree"; }

// Points the process-wide font database at the text fixture tree for the whole test run.
class FontTreeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    env_ = std::make_unique<pelnor::testing::ScopedEnv>();
    env_->set("WINDIR", text_fixture_windir().string());
    env_->unset("LOCALAPPDATA");
    env_->unset("PELNOR_FONT_DIRS");
    env_->set("PELNOR_FONT_CACHE_DIR", "");
  }
  void TearDown() override { env_.reset(); }

 private:
  std::unique_ptr<pelnor::testing::ScopedEnv> env_;
};

// A presentation with one master whose theme uses `latin` for both collections.
struct Deck {
  model::Presentation presentation;
  std::shared_ptr<model::SlideMaster> master = std::make_shared<model::SlideMaster>();
  model::ColorContext context;

  explicit Deck(std::string_view latin = "Layout Test") {
    master->theme = model::theme_default();
    master->theme.font_scheme.minor.latin = std::string(latin);
    master->theme.font_scheme.major.latin = std::string(latin);
    presentation.masters.push_back(master);
    context = model::color_context_for_master(presentation, *master);
  }
};

inline model::TextRun text_run(std::string_view text, model::RunProps props = {}) {
  model::TextRun run;
  run.kind = model::run::Text{};
  run.text = std::string(text);
  run.props = std::move(props);
  return run;
}

inline model::RunProps sized(double size, std::optional<std::string> latin = std::nullopt) {
  model::RunProps props;
  props.size = size;
  props.latin = std::move(latin);
  return props;
}

inline model::Paragraph paragraph_of(std::vector<model::TextRun> runs, model::ParagraphProps props = {}) {
  model::Paragraph p;
  p.runs = std::move(runs);
  p.props = std::move(props);
  return p;
}

// A shape holding a body of the given paragraphs and body properties.
inline model::Shape shape_with(std::vector<model::Paragraph> paragraphs, model::BodyProps body_props = {}) {
  model::Shape shape = model::shape_new_default();
  shape.text_box = true;  // anchored at the top unless the body says otherwise
  model::TextBody body;
  body.paragraphs = std::move(paragraphs);
  body.body_props = std::move(body_props);
  shape.text = std::move(body);
  return shape;
}

// Insets 0 on every side.
inline model::BodyProps no_insets() {
  model::BodyProps props;
  props.left_inset = props.top_inset = props.right_inset = props.bottom_inset = 0;
  return props;
}

inline TextLayoutOptions box_options(double left, double top, double right, double bottom) {
  TextLayoutOptions options;
  options.box = {left, top, right, bottom};
  return options;
}

inline TextLayout lay_out(const Deck& deck, const model::Shape& shape, const TextLayoutOptions& options) {
  return layout_text_body_autofit(deck.context, shape, *shape.text, options);
}

}  // namespace quarvelin::fonts::testing

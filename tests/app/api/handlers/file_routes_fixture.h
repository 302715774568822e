#pragma once
// The file and deck routes of a signed-in evaluation Hub with scripted file and deck targets,
// and the small decks and files the tests list.
#include <gtest/gtest.h>

#include "api/handlers/file_services.h"
#include "tests/app/api/handlers/fake_file_services.h"
#include "tests/app/api/handlers/handlers_fixture.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::api::handlers {

namespace fx = ::pelnor::pptx_fixture;

class FileRoutes : public ChartHandlers {
 protected:
  void SetUp() override {
    ChartHandlers::SetUp();
    fake_->install();
  }
  void TearDown() override {
    file_services_set({});
    ChartHandlers::TearDown();
  }

  // A deck "d1" of two slides: a chart on s1, a plain picture and a second chart on s2.
  void add_deck() {
    DeckPictures deck;
    deck.title = "Q3 review";
    deck.slides = 3;
    deck.items = {FakeFileServices::deck_picture("d1", "s1", "img1", true),
                  FakeFileServices::deck_picture("d1", "s2", "img2", false),
                  FakeFileServices::deck_picture("d1", "s2", "img3", true)};
    fake_->decks["d1"] = deck;
  }
  // A .pptx target "f1" at deck_path_ whose slide 1 has a chart and slide 2 a plain picture named
  // after a chart PNG that lies beside the deck.
  void add_file() {
    deck_path_ = (home_.home() / "q3.pptx").string();
    fake_->targets[deck_path_] = {"f1", deck_path_};
    fake_->targets["f1"] = {"f1", deck_path_};
    const std::string rel = fx::rel("rIdImg", "image", "../media/image1.png");
    fake_->package = fx::package_of(fx::deck(
        {fx::picture(4, "Chart", "rIdImg"), fx::picture(5, "revenue.png", "rIdImg2")},
        {rel, fx::rel("rIdImg2", "image", "../media/image2.png")},
        {{"ppt/media/image1.png", fx::chart_png(fx::chart_json())}, {"ppt/media/image2.png", fx::plain_png()}}));
    (void)chart_png("revenue.png", fx::chart_json("Recovered"));
  }
  Json items_of(const Answer& a) { return json_of(a).at("items"); }

  std::shared_ptr<FakeFileServices> fake_ = std::make_shared<FakeFileServices>();
  std::string deck_path_;
};

class FileRoutesSignedOut : public FileRoutes {
 protected:
  bool signed_in() const override { return false; }
};

}  // namespace pelnor::api::handlers

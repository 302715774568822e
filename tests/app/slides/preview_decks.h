#pragma once
// Decks for the preview tests, built with the package reader's fixture builder.
#include <cstdint>
#include <string>

#include "slide-editor/pptx/tests/package_fixture.h"

namespace pelnor::preview_test {

namespace fx = quarvelin::pptx::fixture;

// A deck of `count` slides, each with one rectangle; `salt` goes into a shape name so that
// decks of equal slide counts differ in their bytes.
inline std::string deck_bytes(int count, const std::string& salt = "") {
  fx::Deck deck;
  for (int i = 0; i < count; ++i)
    deck.slides.push_back(fx::tree(fx::sp(2, "<a:prstGeom prst=\"rect\"/>", "shape " + std::to_string(i) + salt)));
  return fx::zip(deck.parts());
}

// The width of a PNG from its IHDR chunk; 0 when the bytes are no PNG.
inline std::uint32_t png_width(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return 0;
  std::uint32_t w = 0;
  for (int i = 16; i < 20; ++i) w = (w << 8) | static_cast<std::uint8_t>(png[i]);
  return w;
}

}  // namespace pelnor::preview_test

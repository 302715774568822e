#include <iostream>
#include <string_view>
#include <vector>

#include "slide-editor/render/tools/render_deck.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return quarvelin::render::render_deck_main(args, std::cout, std::cerr);
}

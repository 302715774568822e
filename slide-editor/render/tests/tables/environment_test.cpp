#include "slide-editor/fonts/text/tests/text_fixtures.h"

namespace {
// Registered before main runs, so every test sees the fixture fonts, never the machine's.
[[maybe_unused]] ::testing::Environment* const kFontTree =
    ::testing::AddGlobalTestEnvironment(new quarvelin::fonts::testing::FontTreeEnvironment);
}  // namespace

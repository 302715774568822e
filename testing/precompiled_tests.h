#pragma once
// Precompiled for test code only (after base/precompiled.h): GoogleTest. Every file still
// includes what it uses. GoogleMock stays out: every file that loads a precompiled header pays
// for the templates the header's inline code instantiates, and GoogleMock adds about a fifth of
// a second to each, for matchers and mocks a file that wants them includes itself.
#include <gtest/gtest.h>

#pragma once
// Precompiled for test code only (after base/precompiled.h): GoogleTest. Every file still
// includes what it uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

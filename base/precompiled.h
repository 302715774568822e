#pragma once
// Precompiled for every library and test binary (CMake option PELNOR_PCH): the standard
// headers most files use, {fmt} and the JSON library, which alone is most of a typical
// translation unit. Nothing of the project's own belongs here; every file still includes what
// it uses, so a build without the precompiled header (-DPELNOR_PCH=OFF) compiles the same.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

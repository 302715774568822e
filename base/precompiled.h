#pragma once
// Precompiled for every library and test binary (CMake option PELNOR_PCH): the standard
// headers most files use, {fmt}, the JSON library, which alone is most of a typical
// translation unit, and the parts of Asio that the coroutine runtime (base/async.h) brings to
// half of the files. Nothing of the project's own belongs here; every file still includes what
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

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

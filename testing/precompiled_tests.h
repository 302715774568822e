#pragma once
// Precompiled for test code only (after base/precompiled.h): GoogleTest and the coroutine runtime
// that most application tests reach through their fixtures. Every file still includes what it uses.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Calls a page command through a command table as the page of the main window would, and waits for
// the answer the page would see.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "commands/table.h"

using namespace pelnor::commands;

namespace pelnor::testing {

// The answer; nullopt when the table leaves the command to the shell; an error "(no answer)" when
// none came within `timeout`.
inline std::optional<platform::Reply> try_command(const commands::CommandTable& table, const platform::AppHandle& app,
                                                  std::string name, platform::InvokeBody body,
                                                  std::map<std::string, std::string> headers = {},
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  auto promise = std::make_shared<std::promise<platform::Reply>>();
  platform::InvokeRequest r;
  r.name = std::move(name);
  r.body = std::move(body);
  r.headers = std::move(headers);
  r.window_label = r.webview_label = "main";
  r.responder = platform::Responder(r.name, [promise](platform::Reply reply) { promise->set_value(std::move(reply)); });
  auto answer = promise->get_future();
  if (!table.dispatch(app, r)) return std::nullopt;
  if (answer.wait_for(timeout) != std::future_status::ready) return platform::Reply::error("(no answer)");
  return answer.get();
}

// The answer of a command the table holds.
inline platform::Reply call_command(const commands::CommandTable& table, const platform::AppHandle& app,
                                    std::string name, platform::InvokeBody body,
                                    std::map<std::string, std::string> headers = {}) {
  auto reply = try_command(table, app, name, std::move(body), std::move(headers));
  EXPECT_TRUE(reply.has_value()) << name << " is not in the table";
  return reply ? std::move(*reply) : platform::Reply::error("(not in the table)");
}

}  // namespace pelnor::testing

/*
 * Accepts loopback connections in a coroutine and serves each in a detached one, which reads a
 * single HTTP request and passes the socket to the handler for its target. The coroutines share
 * ownership of the state, so it can outlive the LoopbackAcceptor. Routes are filled before the
 * accept loop starts and only read afterwards.
 */
#include "testing/loopback_acceptor.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

namespace pelnor::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

struct LoopbackAcceptor::State {
  explicit State(base::Runtime& rt) : acceptor(rt.io()) {}
  tcp::acceptor acceptor;
  std::map<std::string, Handler> routes;
};

namespace {
base::Task<void> serve_one(std::shared_ptr<LoopbackAcceptor::State> state, tcp::socket socket);

base::Task<void> accept_loop(std::shared_ptr<LoopbackAcceptor::State> state) {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    // Any accept error ends the loop, including the one caused by the destructor closing the
    // acceptor.
    if (ec) co_return;
    base::spawn_detached(state->acceptor.get_executor(), serve_one(state, std::move(socket)), "loopback");
  }
}

base::Task<void> serve_one(std::shared_ptr<LoopbackAcceptor::State> state, tcp::socket socket) {
  beast::flat_buffer buffer;
  LoopbackAcceptor::Request request;
  boost::system::error_code ec;
  co_await beast::http::async_read(socket, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  const std::string path(request.target());
  const auto it = state->routes.find(path);
  // The whole target must match, so "/a?x=1" does not find "/a". Returning destroys the socket,
  // and the client sees a close without a response.
  if (it == state->routes.end()) co_return;
  // The read may take in bytes beyond the request; they would be lost to the handler if not passed
  // along.
  it->second(std::move(socket), std::move(request), beast::buffers_to_string(buffer.data()));
}
}  // namespace

LoopbackAcceptor::LoopbackAcceptor(base::Runtime& runtime, std::map<std::string, Handler> routes)
    : state_(std::make_shared<State>(runtime)) {
  state_->routes = std::move(routes);
  const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(at.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(at);
  state_->acceptor.listen();
  // Binding to port 0 lets the system choose, so the real port is known only from here.
  port_ = state_->acceptor.local_endpoint().port();
  runtime.spawn(accept_loop(state_), "loopback");
}

LoopbackAcceptor::~LoopbackAcceptor() {
  // Closes on the acceptor's own executor, not in the destructor's thread. The captured state
  // keeps the acceptor alive until then; handed-over sockets stay open.
  asio::post(state_->acceptor.get_executor(), [state = state_] {
    boost::system::error_code ec2;
    state->acceptor.close(ec2);
  });
}

}  // namespace pelnor::testing

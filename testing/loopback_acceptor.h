#pragma once
// A loopback listener that reads each connection's HTTP upgrade request and hands the socket,
// the request and any bytes read past it to the handler of the request's path. Stands in for
// the local API's upgrade routes in tests.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "base/async.h"

namespace pelnor::testing {

class LoopbackAcceptor {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Handler = std::function<void(boost::asio::ip::tcp::socket, Request, std::string leftover)>;

  // Listens on 127.0.0.1 with a port the system picks; connections are served on `runtime`.
  LoopbackAcceptor(base::Runtime& runtime, std::map<std::string, Handler> routes);
  ~LoopbackAcceptor();
  std::uint16_t port() const { return port_; }

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
};

}  // namespace pelnor::testing

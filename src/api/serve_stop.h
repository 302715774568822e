#pragma once
// The stop of the local API's listeners when the Hub ends: from its beginning no connection is
// accepted and no further request is handled (a request whose head arrives then is refused
// unhandled), while the requests being handled run to their end and are answered. The Hub ends
// once none is left, or after a bound, so that a caller is told what became of a request that
// was carried out, never left with a closed connection.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace pelnor::api {

// The answer a request gets that arrives once the stop has begun (status 503).
inline constexpr std::string_view kStoppingText = "the Hub is stopping; this request was not carried out";

class ServeStop {
 public:
  // A listener's way to stop accepting, callable from any thread; run at once when the stop has
  // begun already.
  void add_listener(std::function<void()> close);
  // A request is to be handled: false once the stop has begun (it is then refused unhandled).
  // Every true is matched by one leave() once the request is answered or given up.
  bool enter();
  void leave();
  // Closes the listeners; later enter() calls give false. Idempotent.
  void begin();
  bool stopping() const;
  // No request is being handled or answered.
  bool idle() const;

 private:
  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::size_t in_flight_ = 0;
  std::vector<std::function<void()>> closers_;
};

}  // namespace pelnor::api

#pragma once
// The deck writes that a stop of the Hub may still call off. A stop near its bound calls them
// off: a write that has not yet begun to write its file gives up with nothing written and is
// answered so; one that has begun runs to its end, and the stop waits for it and for its answer.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace pelnor::app {

class WriteCallOff {
 public:
  // A write begins: false once the writes were called off (it then gives up at once). Every
  // true is matched by one end().
  bool begin();
  void end();
  // Wakes the writes that wait (wait()) and makes later begin() give false; a write asks
  // called_off() last just before it writes its file.
  void call_off();
  bool called_off() const;
  // Waits `time`, or less when the writes are called off meanwhile.
  void wait(std::chrono::milliseconds time);
  // A write is under way, or one ended less than `grace` ago (its answer on its way).
  bool busy(std::chrono::milliseconds grace) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable called_;
  bool called_off_ = false;
  std::size_t writing_ = 0;
  std::chrono::steady_clock::time_point last_end_{};
};

// The Hub's own.
WriteCallOff& write_call_off();

}  // namespace pelnor::app

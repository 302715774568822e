#pragma once
// The deck writes that a stop of the Hub may still call off. A stop near its bound calls them
// off: a write that has not yet begun to write its file gives up with nothing written and is
// answered so at once, whatever step of its work it is in; one that has begun runs to its end,
// and the stop waits for it and for its answer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace pelnor::app {

class WriteCallOff {
 public:
  // A write begins: false once the writes were called off (it then gives up at once). Every
  // true is matched by one end(). `began`, when given, is set true with a begin that succeeds,
  // in the same step, so that one who saw the call-off reads whether this write began.
  bool begin(std::atomic<bool>* began = nullptr);
  void end();
  // Wakes the writes that wait (wait()) and the listeners, and makes later begin() give false; a
  // write asks called_off() last just before it writes its file.
  void call_off();
  bool called_off() const;
  // Waits `time`, or less when the writes are called off meanwhile.
  void wait(std::chrono::milliseconds time);
  // A write is under way, or one ended less than `grace` ago (its answer on its way).
  bool busy(std::chrono::milliseconds grace) const;

  // Calls `called` once, when the writes are called off (at once when they already are), until
  // the returned listening ends.
  class Listening {
   public:
    Listening() = default;
    Listening(WriteCallOff* calls, std::uint64_t id) : calls_(calls), id_(id) {}
    Listening(Listening&& other) noexcept : calls_(other.calls_), id_(other.id_) { other.calls_ = nullptr; }
    Listening& operator=(Listening&&) = delete;
    ~Listening();

   private:
    WriteCallOff* calls_ = nullptr;
    std::uint64_t id_ = 0;
  };
  [[nodiscard]] Listening listen(std::function<void()> called);

 private:
  mutable std::mutex mutex_;
  std::condition_variable called_;
  bool called_off_ = false;
  std::size_t writing_ = 0;
  std::chrono::steady_clock::time_point last_end_{};
  std::uint64_t next_listener_ = 1;
  std::map<std::uint64_t, std::function<void()>> listeners_;
};

// The Hub's own.
WriteCallOff& write_call_off();

}  // namespace pelnor::app

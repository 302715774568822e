#pragma once
// The threads that draw slide pictures for the "hvslide" scheme: a fixed number of them take
// requests from one first-in, first-out queue, so a page asking for hundreds of pictures at once
// draws a few at a time instead of starting hundreds of large renders together.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelnor::slides {

class RenderPool {
 public:
  explicit RenderPool(std::size_t threads);
  ~RenderPool();  // runs what is queued, then joins
  RenderPool(const RenderPool&) = delete;
  RenderPool& operator=(const RenderPool&) = delete;

  // Queues the job; it runs on one of the pool's threads after every job queued before it has
  // started. The job must not throw.
  void post(std::function<void()> job);
  std::size_t thread_count() const { return threads_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// max(2, min(8, hardware threads)).
std::size_t render_pool_size(unsigned hardware_threads);

// The process's pool, started on first use and kept until the process ends.
RenderPool& render_pool();

}  // namespace pelnor::slides

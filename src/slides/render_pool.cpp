/*
 * Runs posted jobs on a fixed set of threads that share one queue, with the queue and the stop
 * flag guarded by the same mutex.
 */
#include "slides/render_pool.h"

#include <algorithm>

namespace pelnor::slides {

RenderPool::RenderPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

RenderPool::~RenderPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void RenderPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void RenderPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping ends a thread only when the queue is empty, so jobs already queued still run
      // before the join.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the lock, so other threads can take jobs and a job may itself post.
    job();
  }
}

std::size_t render_pool_size(unsigned hardware_threads) {
  // hardware_concurrency may report 0, which gives 2 threads; 16 gives 8.
  return std::max<std::size_t>(2, std::min<std::size_t>(8, hardware_threads));
}

RenderPool& render_pool() {
  // Kept for the whole process: requests may still be drawing while statics are destroyed.
  static RenderPool* pool = new RenderPool(render_pool_size(std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace pelnor::slides

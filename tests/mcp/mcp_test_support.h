#pragma once
// What the adapter's tests share: an input of scripted chunks, an output that keeps what was
// written, and one run of the server loop over them.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/async.h"
#include "mcp/hub_client.h"
#include "mcp/stdio.h"
#include "mcp/transport.h"

namespace pelnor::mcp::test {

// Gives its chunks one read at a time (cut to the reader's room), then the end of input.
class ChunkSource final : public ByteSource {
 public:
  explicit ChunkSource(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}
  base::Result<std::size_t> read(char* into, std::size_t n) override {
    while (next_ < chunks_.size() && at_ == chunks_[next_].size()) {
      ++next_;
      at_ = 0;
    }
    if (next_ >= chunks_.size()) return std::size_t{0};
    const std::size_t take = chunks_[next_].copy(into, n, at_);
    at_ += take;
    return take;
  }

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  std::size_t at_ = 0;  // read of chunks_[next_] so far (large chunks are never moved)
};

class StringSink final : public ByteSink {
 public:
  base::Status write(std::string_view bytes) override {
    if (refuse) return base::fail("Broken pipe (os error 32)");
    out.append(bytes);
    return {};
  }
  base::Status flush() override { return {}; }
  std::string out;
  bool refuse = false;
};

struct Served {
  base::Status status;
  std::string out;
};

inline Served serve(base::Runtime& rt, ByteSource& in) {
  StringSink sink;
  auto hub = hub_client_new(rt);
  base::Status status = rt.block_on(mcp_stdio_serve(rt, in, sink, *hub));
  return {status, sink.out};
}

inline Served serve(base::Runtime& rt, std::vector<std::string> chunks) {
  ChunkSource in(std::move(chunks));
  return serve(rt, in);
}

}  // namespace pelnor::mcp::test

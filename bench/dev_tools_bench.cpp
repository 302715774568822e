// run_shell's start latency: a command that does nothing ("true"), from the spawn of its
// process group to the result text, and the clipping of a long output.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "dev/dev_output_clip.h"
#include "dev/dev_run_shell.h"

namespace dev_tools_bench {
namespace {

void BM_RunShellTrue(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  for (auto _ : state) {
    auto run = pelnor::dev::run_shell_blocking("true", folder, 10, base::real_clock(), nullptr);
    if (!run || run->exit_code != 0) state.SkipWithError("true did not run");
    benchmark::DoNotOptimize(pelnor::dev::shell_run_text(*run));
  }
}
BENCHMARK(BM_RunShellTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClipOutput(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::dev::clip_long_text(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipOutput)->Arg(1 << 20);

}  // namespace
}  // namespace dev_tools_bench

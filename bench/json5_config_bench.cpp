// An AI assistant's configuration file of about 5 MB as the Hub reads and rewrites it: JSON5
// reading (comments, unquoted names, single quotes, trailing commas) and the sorted, pretty
// writing that replaces it. Throughput in MB/s of the input.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "base/json5.h"

namespace json5_config_bench {
namespace {

const std::string& config_text() {
  static const std::string text = [] {
    std::string out = "// assistant settings\n{\n  theme: 'dark',\n  mcpServers: {\n";
    for (int i = 0; out.size() < 5'000'000; ++i) {
      out += "    // server " + std::to_string(i) + "\n";
      out += "    'server-" + std::to_string(i) + "': {\n";
      out += "      command: '/usr/local/bin/tool-" + std::to_string(i) + "',\n";
      out += "      args: ['--port', '" + std::to_string(8000 + i % 1000) + "', \"--name=\\\"x\\\"\",],\n";
      out += "      env: { TOKEN_NAME: 'value " + std::to_string(i) + "', LEVEL: " + std::to_string(i % 7) +
             ", RATIO: ." + std::to_string(i % 97) + ", MASK: 0x" + std::to_string(10 + i % 80) + " },\n";
      out += "      /* enabled by default */ enabled: " + std::string(i % 3 == 0 ? "false" : "true") + ",\n";
      out += "    },\n";
    }
    out += "  },\n}\n";
    return out;
  }();
  return text;
}

void BM_Json5Read(benchmark::State& state) {
  const std::string& text = config_text();
  for (auto _ : state) {
    auto v = base::json::parse_json5(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Json5Read)->Unit(benchmark::kMillisecond);

void BM_SortedPrettyWrite(benchmark::State& state) {
  const std::string& text = config_text();
  const auto value = base::json::parse_json5(text);
  for (auto _ : state) {
    std::string out = base::json::write(*value, base::json::Style::pretty) + "\n";
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SortedPrettyWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace json5_config_bench

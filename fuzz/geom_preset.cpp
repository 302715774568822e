// Fuzz target of the preset geometry builder: catalogue or junk names, any frame
// size (0, negative, huge, NaN) and any adjust values. Every build must finish
// without undefined behaviour, with a bounded number of segments and with no
// arc sweeping more than one turn.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_reader.h"

#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/preset/preset_geometry.h"

namespace fuzz_geom_preset {

constexpr double kPicks[] = {0, -0.0, 1, -1, 20, 100, 200, 50000, 100000, -100000, 1e6, 1e308, -1e308, INFINITY,
                             -INFINITY, NAN, 5e-324, 21600000, -21600000, 1e15};

struct Reader : FuzzReader {
  using FuzzReader::FuzzReader;
  double number() { return FuzzReader::number(kPicks, 200); }
};

// No preset arc may sweep more than one turn, whatever the input.
void check_sweep(double sweep) {
  if (!(std::fabs(sweep) <= 6.283185307179586)) std::abort();
}

}  // namespace fuzz_geom_preset

FUZZ_TARGET(geom_preset) {
  using namespace fuzz_geom_preset;
  quarvelin::geom::detail::set_arc_sweep_observer(check_sweep);
  Reader in{data, size};
  const auto catalogue = quarvelin::geom::preset_catalogue();
  static const char* const kOthers[] = {"bentConnector4", "bentConnector5", "curvedConnector2", "curvedConnector4",
                                        "curvedConnector5", "star9", "Gear6", ""};
  const uint8_t pick = in.byte();
  std::string name;
  if (pick < catalogue.size()) {
    name = std::string(catalogue[pick].name);
  } else if (pick < catalogue.size() + 8) {
    name = kOthers[pick - catalogue.size()];
  } else {
    const size_t n = in.byte() % 32;
    for (size_t i = 0; i < n; ++i) name.push_back(static_cast<char>(in.byte()));
  }
  const double w = in.number(), h = in.number();
  std::vector<double> adj(in.byte() % 10);
  for (auto& v : adj) v = in.number();

  const auto g = quarvelin::geom::preset_geometry_build(name, w, h, adj);
  if (!g) return 0;
  size_t segments = 0;
  for (const auto& p : g->paths) segments += p.segments.size();
  // Each arc is capped at 10,000 cubics and no preset draws more than a few dozen arcs.
  if (segments > 1000000) std::abort();
  return 0;
}

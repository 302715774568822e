/*
 * Turns a warp name and its adjust values into guide paths in a unit square, with y growing
 * downwards. A constant table pairs each name with its defaults and a builder function; the lookup
 * hands out the defaults, and the build wraps them with the caller's overrides in a WarpAdjust for
 * the builder to read. Builders take their values through its clamping or angle methods, which
 * bounds the shapes they can produce. The build does not fetch defaults on its own, so a caller
 * who wants them has to pass in the result of the lookup.
 */
#include "slide-editor/geom/warp/text_warp_presets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/num.h"

namespace quarvelin::geom {

// A NaN override works as a gap: it keeps the default at that index while a later override still
// applies.
double WarpAdjust::value(std::size_t i) const {
  if (i < overrides.size() && std::isfinite(overrides[i])) return overrides[i];
  if (i < defaults.size()) return defaults[i];
  return 0;
}

// 50000 becomes 0.5. Callers must pass lo no greater than hi, as std::clamp requires.
double WarpAdjust::warp_adjust(std::size_t i, double lo, double hi) const {
  return std::clamp(value(i) / 100000.0, lo, hi);
}

double WarpAdjust::warp_adjust_angle() const {
  // fmod keeps the sign of its input, hence the added turn: 10800000 gives 180, and -5400000 gives
  // -90 and then 270.
  double r = std::fmod(value(0) / 60000.0, 360.0);
  if (r < 0) r += 360;
  return r;
}

namespace {

using S = WarpSegment;
using Path = std::vector<WarpSegment>;
using Guides = std::vector<WarpGuide>;

// An angle reduced into [0, 360), a vanishing one taken as a full turn.
double full(double v) {
  // The full turn matters to the arcs: a sweep of 0 would leave a path without length. textCircle
  // at its default of 180 asks for 360, which fmod reduces to 0 and this turns back into 360.
  double r = std::fmod(v, 360.0);
  if (r < 0) r += 360;
  return r < 1e-9 ? 360.0 : r;
}

// Gives a whole one-guide list, while pair_guide gives one element for builders that stack several
// bands.
Guides pair(Path upper, Path lower) { return {WarpPairGuide{std::move(upper), std::move(lower)}}; }
WarpGuide pair_guide(Path upper, Path lower) { return WarpPairGuide{std::move(upper), std::move(lower)}; }
WarpGuide single(Path path, GuidePlacement placement) { return WarpSingleGuide{std::move(path), placement}; }
Path line(double x0, double y0, double x1, double y1) { return {S::move(x0, y0), S::line(x1, y1)}; }
Path arc(double cx, double cy, double rx, double ry, double start, double sweep) {
  return {S::arc(cx, cy, rx, ry, start, sweep)};
}

// Upper and lower paths swinging in step: n cubics each, phase +1 swinging up first.
Guides wave_pair(double a, double s, int n, double phase) {
  // A cubic with controls e above and below its base line swings by about 0.289 * e, so e = 10a /
  // 3 gives a swing of about 0.96a. The upper path, based at a, thus stays just inside the top
  // edge, and the lower one, based at 1 - a, just inside the bottom.
  const double e = phase * 10 * a / 3;
  // The two paths slide apart sideways and both shorten to 1 - |b|, so neither leaves the unit
  // width: s = 0.05 puts the upper on 0 to 0.9 and the lower on 0.1 to 1, and s = -0.05 swaps
  // them.
  const double b = 2 * s;
  const double ux0 = b >= 0 ? 0 : -b, ux1 = b >= 0 ? 1 - b : 1;
  const double lx0 = b >= 0 ? b : 0, lx1 = b >= 0 ? 1 : 1 + b;
  auto wave = [&](double xs, double xe, double y) {
    Path p{S::move(xs, y)};
    for (int i = 0; i < n; ++i) {
      // Each cubic is one whole wave. Its end comes from the same formula as the next one's start,
      // so the pieces join exactly.
      const double xi = xs + i * (xe - xs) / n, xj = xs + (i + 1) * (xe - xs) / n;
      p.push_back(S::cubic(xi + (xj - xi) / 3, y - e, xi + 2 * (xj - xi) / 3, y + e, xj, y));
    }
    return p;
  };
  return pair(wave(ux0, ux1, a), wave(lx0, lx1, 1 - a));
}

using Builder = Guides (*)(const WarpAdjust&);

// The defaults array has two slots whatever the preset uses; default_count keeps an unused zero
// from being handed out as a default. The builder is a plain function pointer, so its lambda
// cannot capture anything.
struct WarpPreset {
  std::string_view name;
  std::array<double, 2> defaults;
  std::size_t default_count;
  Builder build;
};

constexpr double kThird = 1.0 / 3.0;

const WarpPreset kPresets[] = {
    {"textPlain", {50000}, 1,
     [](const WarpAdjust& a) {
       // Zero at the middle setting, which gives the plain rectangle. At 0.6, g is 0.2: the upper
       // path covers 0 to 0.8 and the lower 0.2 to 1. At 0.4 the two ranges swap.
       const double g = 2 * (a.warp_adjust(0, 0.3, 0.7) - 0.5);
       if (g < 0) return pair(line(-g, 0, 1, 0), line(0, 1, 1 + g, 1));
       return pair(line(0, 0, 1 - g, 0), line(g, 1, 1, 1));
     }},
    {"textStop", {25000}, 1,
     [](const WarpAdjust& a) {
       // At the upper limit of 0.5 the paths meet at both sides, and a larger value would make
       // them cross there.
       const double m = a.warp_adjust(0, 0.14286, 0.5);
       return pair({S::move(0, m), S::line(kThird, 0), S::line(1 - kThird, 0), S::line(1, m)},
                   {S::move(0, 1 - m), S::line(kThird, 1), S::line(1 - kThird, 1), S::line(1, 1 - m)});
     }},
    {"textTriangle", {50000}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 1);
       return pair({S::move(0, t), S::line(0.5, 0), S::line(1, t)}, line(0, 1, 1, 1));
     }},
    {"textTriangleInverted", {50000}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 1);
       return pair(line(0, 0, 1, 0), {S::move(0, t), S::line(0.5, 1), S::line(1, t)});
     }},
    {"textChevron", {25000}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 0.5);
       return pair({S::move(0, t), S::line(0.5, 0), S::line(1, t)},
                   {S::move(0, 1), S::line(0.5, 1 - t), S::line(1, 1)});
     }},
    {"textChevronInverted", {75000}, 1,
     [](const WarpAdjust& a) {
       // Measured from the top for the lower path and from the bottom for the upper one: 0.75
       // lowers the middle of the upper path to 0.25.
       const double m = a.warp_adjust(0, 0.5, 1);
       return pair({S::move(0, 0), S::line(0.5, 1 - m), S::line(1, 0)},
                   {S::move(0, m), S::line(0.5, 1), S::line(1, m)});
     }},
    {"textRingInside", {60000}, 1,
     [](const WarpAdjust& a) {
       // Halved because the value is the height of each ring: 0.6 gives a vertical radius of 0.3,
       // with the upper ring on 0 to 0.6 and the lower on 0.4 to 1.
       const double r = a.warp_adjust(0, 0.5, 0.99) / 2;
       return pair(arc(0.5, r, 0.5, r, 180, 360), arc(0.5, 1 - r, 0.5, r, 180, 360));
     }},
    {"textRingOutside", {60000}, 1,
     [](const WarpAdjust& a) {
       // Same rings as textRingInside, run the other way round by the negative sweep.
       const double r = a.warp_adjust(0, 0.5, 0.99) / 2;
       return pair(arc(0.5, r, 0.5, r, 180, -360), arc(0.5, 1 - r, 0.5, r, 180, -360));
     }},
    {"textArchUp", {10800000}, 1,
     [](const WarpAdjust& a) {
       // The sweep is twice the way from the start to 270, the top, so the arch stays symmetric: a
       // start of 180 sweeps 180, and 225 sweeps 90.
       const double th = a.warp_adjust_angle();
       return Guides{single(arc(0.5, 0.5, 0.5, 0.5, th, full(2 * (270 - th))), GuidePlacement::last_line)};
     }},
    {"textArchDown", {0}, 1,
     [](const WarpAdjust& a) {
       // Runs backwards through 90, the bottom, so that the text still reads from left to right:
       // an angle of 45 starts at 135 and sweeps -90 to end at 45.
       const double th = a.warp_adjust_angle();
       return Guides{single(arc(0.5, 0.5, 0.5, 0.5, 180 - th, -full(180 - 2 * th)), GuidePlacement::first_line)};
     }},
    {"textCircle", {10800000}, 1,
     [](const WarpAdjust& a) {
       const double th = a.warp_adjust_angle();
       return Guides{single(arc(0.5, 0.5, 0.5, 0.5, th, full(2 * (360 - th))), GuidePlacement::last_line)};
     }},
    {"textButton", {10800000}, 1,
     [](const WarpAdjust& a) {
       const double th = a.warp_adjust_angle();
       const double sigma = full(2 * (270 - th));
       // Horizontal distance from the centre to the ends of the arcs, so the middle line is as
       // wide as their opening: 180 gives 0.5, the full width, and 240 gives 0.25. The third guide
       // mirrors the first across that line.
       const double c = std::fabs(std::cos(th * std::numbers::pi / 180)) / 2;
       return Guides{single(arc(0.5, 0.5, 0.5, 0.5, th, sigma), GuidePlacement::last_line),
                     single(line(0.5 - c, 0.5, 0.5 + c, 0.5), GuidePlacement::middle_line),
                     single(arc(0.5, 0.5, 0.5, 0.5, 360 - th, -sigma), GuidePlacement::first_line)};
     }},
    {"textArchUpPour", {10800000, 50000}, 2,
     [](const WarpAdjust& a) {
       const double th = a.warp_adjust_angle();
       // The limit of 0.99 keeps the inner arc inside the outer one; at 0 it shrinks to the centre
       // point.
       const double t = a.warp_adjust(1, 0, 0.99), sigma = full(2 * (270 - th));
       return pair(arc(0.5, 0.5, 0.5, 0.5, th, sigma), arc(0.5, 0.5, t / 2, t / 2, th, sigma));
     }},
    {"textArchDownPour", {0, 25000}, 2,
     [](const WarpAdjust& a) {
       const double th = a.warp_adjust_angle();
       // The inner arc comes first here, since below the centre it is the upper edge of the band.
       const double j = a.warp_adjust(1, 0, 0.99) / 2, tau = full(180 - 2 * th);
       return pair(arc(0.5, 0.5, j, j, 180 - th, -tau), arc(0.5, 0.5, 0.5, 0.5, 180 - th, -tau));
     }},
    {"textCirclePour", {10800000, 50000}, 2,
     [](const WarpAdjust& a) {
       const double th = a.warp_adjust_angle();
       const double n = a.warp_adjust(1, 0, 0.99) / 2, sigma = full(2 * (360 - th));
       return pair(arc(0.5, 0.5, 0.5, 0.5, th, sigma), arc(0.5, 0.5, n, n, th, sigma));
     }},
    {"textButtonPour", {10800000, 50000}, 2,
     [](const WarpAdjust& a) {
       const double th = a.warp_adjust_angle();
       const double t = a.warp_adjust(1, 0, 0.99), sigma = full(2 * (270 - th));
       // The corners of the middle band lie on the inner circle, because h and w combine to a
       // distance of t / 2 from the centre. With t = 0.5, h is 0.125, w about 0.217 and the radius
       // 0.25.
       const double h = t / 4, w = std::sqrt(3.0) * t / 4;
       return Guides{pair_guide(arc(0.5, 0.5, 0.5, 0.5, th, sigma), arc(0.5, 0.5, t / 2, t / 2, th, sigma)),
                     pair_guide(line(0.5 - w, 0.5 - h, 0.5 + w, 0.5 - h), line(0.5 - w, 0.5 + h, 0.5 + w, 0.5 + h)),
                     pair_guide(arc(0.5, 0.5, t / 2, t / 2, 360 - th, -sigma),
                                arc(0.5, 0.5, 0.5, 0.5, 360 - th, -sigma))};
     }},
    {"textCurveUp", {45977}, 1,
     [](const WarpAdjust& a) {
       // The lower curve is built to touch 1 exactly at its middle: its ends at 1 - 3g/8 and
       // controls at 1 + g/8 cancel out there. With g = 0.4 its ends sit at 0.85.
       const double g = a.warp_adjust(0, 0, 0.56818);
       return pair({S::move(0, g), S::cubic(kThird, 1.25 * g, 2 * kThird, 0.75 * g, 1, 0)},
                   {S::move(0, 1 - 3 * g / 8), S::cubic(kThird, 1 + g / 8, 2 * kThird, 1 + g / 8, 1, 1 - 3 * g / 8)});
     }},
    {"textCurveDown", {45977}, 1,
     [](const WarpAdjust& a) {
       // The upper curve is that of textCurveUp mirrored left to right; the lower one is symmetric
       // and stays the same.
       const double g = a.warp_adjust(0, 0, 0.56818);
       return pair({S::move(0, 0), S::cubic(kThird, 0.75 * g, 2 * kThird, 1.25 * g, 1, g)},
                   {S::move(0, 1 - 3 * g / 8), S::cubic(kThird, 1 + g / 8, 2 * kThird, 1 + g / 8, 1, 1 - 3 * g / 8)});
     }},
    {"textCanUp", {85000}, 1,
     [](const WarpAdjust& a) {
       // The value is the height at which the lower arc peaks: 0.85 gives a radius of 0.15, so the
       // upper path rises from 0.15 to 0 and the lower from 1 to 0.85. At 1 both are flat.
       const double o = 1 - a.warp_adjust(0, 0.5, 1);
       return pair(arc(0.5, o, 0.5, o, 180, 180), arc(0.5, 1, 0.5, o, 180, 180));
     }},
    {"textCanDown", {14286}, 1,
     [](const WarpAdjust& a) {
       const double g = a.warp_adjust(0, 0, 0.5);
       return pair(arc(0.5, 0, 0.5, g, 180, -180), arc(0.5, 1 - g, 0.5, g, 180, -180));
     }},
    {"textWave1", {12500, 0}, 2,
     [](const WarpAdjust& a) { return wave_pair(a.warp_adjust(0, 0, 0.2), a.warp_adjust(1, -0.1, 0.1), 1, 1); }},
    {"textWave2", {12500, 0}, 2,
     [](const WarpAdjust& a) { return wave_pair(a.warp_adjust(0, 0, 0.2), a.warp_adjust(1, -0.1, 0.1), 1, -1); }},
    {"textDoubleWave1", {6250, 0}, 2,
     [](const WarpAdjust& a) { return wave_pair(a.warp_adjust(0, 0, 0.125), a.warp_adjust(1, -0.1, 0.1), 2, 1); }},
    {"textWave4", {6250, 0}, 2,
     [](const WarpAdjust& a) { return wave_pair(a.warp_adjust(0, 0, 0.125), a.warp_adjust(1, -0.1, 0.1), 2, -1); }},
    {"textInflate", {18750}, 1,
     [](const WarpAdjust& a) {
       // A quadratic passes its middle at half its control plus a quarter of each end, so a
       // control at -g with ends at g just reaches 0. The lower path mirrors this at 1.
       const double g = a.warp_adjust(0, 0, 0.2);
       return pair({S::move(0, g), S::quad(0.5, -g, 1, g)}, {S::move(0, 1 - g), S::quad(0.5, 1 + g, 1, 1 - g)});
     }},
    {"textDeflate", {18750}, 1,
     [](const WarpAdjust& a) {
       // The control at 2g brings the middle to g, so at the limit of 0.375 the band is still 0.25
       // high at its narrowest.
       const double g = a.warp_adjust(0, 0, 0.375);
       return pair({S::move(0, 0), S::quad(0.5, 2 * g, 1, 0)}, {S::move(0, 1), S::quad(0.5, 1 - 2 * g, 1, 1)});
     }},
    {"textInflateBottom", {60000}, 1,
     [](const WarpAdjust& a) {
       const double l = a.warp_adjust(0, 0.6, 1);
       return pair(line(0, 0, 1, 0), {S::move(0, l), S::quad(0.5, 1, 1, l)});
     }},
    {"textDeflateBottom", {50000}, 1,
     [](const WarpAdjust& a) {
       // The control 2h - 1 makes the curve pass exactly through h in the middle: 0.5 puts the
       // control at 0 and the middle at 0.5.
       const double h = a.warp_adjust(0, 0.0625, 1);
       return pair(line(0, 0, 1, 0), {S::move(0, 1), S::quad(0.5, 2 * h - 1, 1, 1)});
     }},
    {"textInflateTop", {40000}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 0.5);
       return pair({S::move(0, t), S::quad(0.5, 0, 1, t)}, line(0, 1, 1, 1));
     }},
    {"textDeflateTop", {50000}, 1,
     [](const WarpAdjust& a) {
       const double g = a.warp_adjust(0, 0, 0.9375);
       return pair({S::move(0, 0), S::quad(0.5, 2 * g, 1, 0)}, line(0, 1, 1, 1));
     }},
    {"textDeflateInflate", {35000}, 1,
     [](const WarpAdjust& a) {
       // Chosen so that the divider, with ends at 0.5, passes through the adjust value in the
       // middle. Each band stops 0.05 short of it, leaving a gap of 0.1: at 0.35 the edges pass
       // through 0.30 and 0.40.
       const double u = 2 * a.warp_adjust(0, 0.05, 0.95) - 0.5;
       return Guides{pair_guide(line(0, 0, 1, 0), {S::move(0, 0.45), S::quad(0.5, u - 0.05, 1, 0.45)}),
                     pair_guide({S::move(0, 0.55), S::quad(0.5, u + 0.05, 1, 0.55)}, line(0, 1, 1, 1))};
     }},
    {"textDeflateInflateDeflate", {25000}, 1,
     [](const WarpAdjust& a) {
       const double m = a.warp_adjust(0, 0.01, kThird);
       // Two dividers with ends at one and two thirds pass through m and 1 - m in the middle, and
       // e is half the gap at each. At m = 0.25 the middles are 0.25 and 0.75; at the limit of one
       // third both dividers are straight.
       const double j = 2 * m - kThird, k = 2 * (1 - m) - 2 * kThird, e = 1.0 / 30;
       return Guides{
           pair_guide(line(0, 0, 1, 0), {S::move(0, 0.3), S::quad(0.5, j - e, 1, 0.3)}),
           pair_guide({S::move(0, 11.0 / 30), S::quad(0.5, j + e, 1, 11.0 / 30)},
                      {S::move(0, 19.0 / 30), S::quad(0.5, k - e, 1, 19.0 / 30)}),
           pair_guide({S::move(0, 0.7), S::quad(0.5, k + e, 1, 0.7)}, line(0, 1, 1, 1))};
     }},
    {"textFadeRight", {33333}, 1,
     [](const WarpAdjust& a) {
       // The limit just under 0.5 keeps the narrow end from closing, as its height is 1 - 2t; the
       // other fades use the same limit.
       const double t = a.warp_adjust(0, 0, 0.49999);
       return pair(line(0, 0, 1, t), line(0, 1, 1, 1 - t));
     }},
    {"textFadeLeft", {33333}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 0.49999);
       return pair(line(0, t, 1, 0), line(0, 1 - t, 1, 1));
     }},
    {"textFadeUp", {33333}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 0.49999);
       return pair(line(t, 0, 1 - t, 0), line(0, 1, 1, 1));
     }},
    {"textFadeDown", {33333}, 1,
     [](const WarpAdjust& a) {
       const double t = a.warp_adjust(0, 0, 0.49999);
       return pair(line(0, 0, 1, 0), line(t, 1, 1 - t, 1));
     }},
    {"textSlantUp", {55556}, 1,
     [](const WarpAdjust& a) {
       // Both edges climb by s, so the band is 1 - s high all along: about 0.444 at the default,
       // and nothing at s = 1.
       const double s = a.warp_adjust(0, 0.44444, 1);
       return pair(line(0, s, 1, 0), line(0, 1, 1, 1 - s));
     }},
    {"textSlantDown", {44444}, 1,
     [](const WarpAdjust& a) {
       // Here s itself is the constant height of the band, so 0 flattens it entirely.
       const double s = a.warp_adjust(0, 0, 0.55556);
       return pair(line(0, 0, 1, 1 - s), line(0, s, 1, 1));
     }},
    {"textCascadeUp", {44444}, 1,
     [](const WarpAdjust& a) {
       // The right side is c high while the upper left corner drops by a quarter of the rest: c =
       // 0.44444 starts the upper path at about 0.139. At 1 the band is the whole square.
       const double c = a.warp_adjust(0, 0, 1);
       return pair(line(0, (1 - c) / 4, 1, 0), line(0, 1, 1, c));
     }},
    {"textCascadeDown", {44444}, 1,
     [](const WarpAdjust& a) {
       const double c = a.warp_adjust(0, 0, 1);
       return pair(line(0, 0, 1, (1 - c) / 4), line(0, c, 1, 1));
     }},
};

// The pointer leads into the constant table, so spans and names taken from it remain valid while
// the program runs.
const WarpPreset* find_preset(std::string_view name) {
  for (const auto& p : kPresets)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

std::span<const double> text_warp_lookup(std::string_view name) {
  const WarpPreset* p = find_preset(name);
  if (p == nullptr) return {};
  return std::span<const double>(p->defaults.data(), p->default_count);
}

std::vector<std::string_view> text_warp_preset_names() {
  std::vector<std::string_view> names;
  names.reserve(std::size(kPresets));
  for (const auto& p : kPresets) names.push_back(p.name);
  return names;
}

std::optional<std::vector<WarpGuide>> text_warp_build(std::string_view name, std::span<const double> overrides,
                                                      std::span<const double> defaults) {
  const WarpPreset* p = find_preset(name);
  if (p == nullptr) return std::nullopt;
  // The WarpAdjust only borrows both spans, and the builder reads them before this returns.
  return p->build(WarpAdjust{overrides, defaults});
}

}  // namespace quarvelin::geom

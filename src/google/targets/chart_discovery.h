#pragma once
// Which pictures of a Google Slides deck are charts: a chart placed by the Hub is a PNG whose
// "prIv" chunk carries the chart data. Each picture is read once per picture key (a replaced
// picture has a new source or content address, so a new key); a discovery reads a deck's
// top-level pictures with at most six downloads in flight.
#include <map>
#include <string>
#include <string_view>

#include "base/async.h"
#include "google/google_call.h"
#include "google/google_error.h"
#include "google/gslides_deck.h"
#include "google/targets/target_state.h"

namespace pelnor::google::targets {

// Downloads a discovery keeps in flight at once.
inline constexpr std::size_t kDiscoveryReadsInFlight = 6;

// "{presentation}/{image}#{source URL}", else "#{content URL before its '?'}", else no "#" part.
std::string gslides_image_key(std::string_view presentation_id, const GslidesElement& element);

// What the picture carries, from the cache or by downloading it. Never fails: a picture that
// cannot be read is `ImageReadFailed` (and is read again next time).
base::Task<ImageChartResult> gslides_image_chart_data(GoogleCall call, std::string presentation_id,
                                                      GslidesElement element);

// Every top-level picture of the deck (group members are not visited), by image object id; a
// later read of a repeated id replaces the earlier one.
base::Task<std::map<std::string, ImageChartResult>> gslides_find_charts(GoogleCall call, GslidesDeck deck);

// (422, message) for a chart reference whose picture carries no chart data or could not be read.
GoogleFailure gslides_chart_unreadable_error(std::string_view presentation_id, std::string_view slide_id,
                                             std::string_view image_id, const GslidesElement& element,
                                             const ImageChartResult& result);

}  // namespace pelnor::google::targets

#include "slides/hvslide_protocol.h"

namespace pelnor::slides {

platform::SchemeResponse hvslide_protocol(platform::AppHandle& /*app*/, const platform::SchemeRequest& /*request*/) {
  platform::SchemeResponse response;
  response.status = 404;
  response.headers["Content-Type"] = "text/plain; charset=utf-8";
  return response;
}

}  // namespace pelnor::slides

/*
 * Replaces the process's opener with one that records to a file, provided the evaluation override
 * is set and the trimmed variable is not blank; otherwise the opener stays as it was.
 */
#include "app/eval_opener.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_paths.h"
#include "base/text.h"
#include "platform/opener.h"

namespace pelnor::app {

bool eval_opener_install() {
  if (!eval_home_override()) return false;
  const char* named = std::getenv("HALVESTROM_OPENER_LOG");
  if (named == nullptr) return false;
  const std::string_view file = base::trim(named);
  if (file.empty()) return false;
  platform::set_opener(std::make_shared<platform::FileRecordingOpener>(std::string(file)));
  return true;
}

}  // namespace pelnor::app

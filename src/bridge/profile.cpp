#include "bridge/profile.h"

#include <unicode/uchar.h>

#include "base/text.h"

namespace pelnor::bridge {

std::string profile_email_normalize(std::string_view email) {
  std::string out = base::to_lower(base::trim(email));
  if (out.size() > 254 || out.find('@') == std::string::npos || out.find(' ') != std::string::npos) return {};
  return out;
}

std::optional<std::string> profile_initial(std::string_view text) {
  std::optional<std::string> out;
  base::for_each_scalar(text, [&](char32_t c) {
    if (out) return;
    const auto cp = static_cast<UChar32>(c);
    const auto type = u_charType(cp);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
        type == U_OTHER_NUMBER) {
      out = base::to_upper(base::encode_utf8(c));
    }
  });
  return out;
}

std::string profile_color_normalize(std::string_view color) {
  const std::string_view c = base::trim(color);
  auto is_hex = [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
  };
  if (c.starts_with('#') && (c.size() == 4 || c.size() == 7)) {
    bool all_hex = true;
    for (char ch : c.substr(1)) all_hex = all_hex && is_hex(ch);
    if (all_hex) return std::string(c);
  }
  if (c.starts_with("rgb(") && c.ends_with(')') && c.size() <= 39) {
    for (char ch : c) {
      if (static_cast<unsigned char>(ch) >= 0x80 || ch == ';' || ch == '{' || ch == '}') return {};
    }
    return std::string(c);
  }
  return {};
}

}  // namespace pelnor::bridge

#pragma once
// The outside hosts the Hub talks to, in one place. The maker's own hosts are placeholders
// under ".example" until release builds supply the real ones; the account service's base
// address can be moved from outside with HALVESTROM_URL or HALVESTROM_HUB_URL.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pelnor::app {

inline constexpr std::string_view kMakerSite = "pelnor.example";
inline constexpr std::string_view kMakerAcceptance = "acceptance.pelnor.example";
inline constexpr std::string_view kAccountService = "hub.pelnor.example";
inline constexpr std::string_view kAccountServiceAcceptance = "hub.acceptance.pelnor.example";
// The link that has PowerPoint open the add-in's install template from the add-in store.
inline constexpr std::string_view kPowerPointInstallLink =
    "ms-powerpoint:ofe|u|https://pelnor.example/addin/install-template.pptx";
inline constexpr std::string_view kAiServiceFirst = "ai-one.example";
inline constexpr std::string_view kAiServiceSecond = "ai-two.example";
inline constexpr std::string_view kGoogleFontsStylesheets = "fonts.googleapis.com";
inline constexpr std::string_view kGoogleFontsFiles = "fonts.gstatic.com";
// Google's REST services and the hosts picture bytes may come from (with every sub-domain).
inline constexpr std::string_view kGoogleSlidesApi = "slides.googleapis.com";
inline constexpr std::string_view kGoogleDocsApi = "docs.googleapis.com";
inline constexpr std::string_view kGoogleDriveApi = "www.googleapis.com";
inline constexpr std::array<std::string_view, 3> kGooglePictureDomains = {"googleusercontent.com", "google.com",
                                                                          "googleapis.com"};
// Upload addresses on this host take no extra cache or signed headers.
inline constexpr std::string_view kGoogleCloudStorage = "storage.googleapis.com";
// Wildcard host source: every sub-domain of the Google APIs domain.
inline constexpr std::string_view kGoogleApisWildcard = "*.googleapis.com";

// The product's browser extension, one id per published build (32 letters "a" to "p" each);
// the third is its web store listing. Placeholders until release builds supply the real ones.
inline constexpr std::array<std::string_view, 5> kBrowserExtensionIds = {
    "pelnohbekjaaaaaaaaaaaaaaaaaaaaaa", "pelnohbekjbbbbbbbbbbbbbbbbbbbbbb", "pelnohbekjcccccccccccccccccccccc",
    "pelnohbekjdddddddddddddddddddddd", "pelnohbekjeeeeeeeeeeeeeeeeeeeeee",
};
inline constexpr std::string_view kBrowserExtensionStoreId = kBrowserExtensionIds[2];
// The web store's update address that a force-install policy entry names, and the address of
// the extension's page in the store (the id follows it).
inline constexpr std::string_view kChromeWebStoreUpdateUrl = "https://clients2.google.com/service/update2/crx";
inline constexpr std::string_view kChromeWebStoreDetailPage = "https://chromewebstore.google.com/detail/";
// The PowerPoint add-in's asset id in the Office add-in store (11 characters). Placeholder.
inline constexpr std::string_view kPowerPointAddinAssetId = "WA200000000";

// "https://" followed by the host: an origin without path or trailing slash.
std::string https_origin(std::string_view host);

// The built-in address of the account service: the acceptance host when `acceptance`,
// else the production host.
std::string account_service_builtin_url(bool acceptance);

// HALVESTROM_URL, else HALVESTROM_HUB_URL: each trimmed of white space and of every
// trailing "/", and passed over when nothing is left. Nothing when neither gives an address.
std::optional<std::string> account_service_url_override();

// The updater's manifest address; "{{target}}" and "{{arch}}" are filled by the updater.
std::string updater_endpoint();

}  // namespace pelnor::app

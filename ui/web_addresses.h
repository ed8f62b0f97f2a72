#pragma once

#include <string>
#include <string_view>

#include "app/dialog_texts.h"

// The web addresses the viewer shows or opens: the maker's site (the About
// box's Visit button) and the page where the handheld's HotSync manager can be
// downloaded (the help text). Each has a built-in default and can be changed
// per user in the settings (organisation "Tarnwick", application
// "Vobix! Viewer", keys Web/MakerSite and Web/HotSyncDownload) or for one run
// through the environment (VOBIX_MAKER_SITE, VOBIX_HOTSYNC_DOWNLOAD), the
// environment taking precedence.

namespace vobix {


inline constexpr char kMakerSiteSettingKey[] = "Web/MakerSite";
inline constexpr char kHotSyncDownloadSettingKey[] = "Web/HotSyncDownload";

struct WebAddresses {
  std::string makerSite = kDefaultMakerSite;
  std::string hotSyncDownload = kDefaultHotSyncDownload;
};

// Reads both addresses: environment, then settings, then the defaults. Needs a
// QCoreApplication only for the settings' default location.
[[nodiscard]] WebAddresses LoadWebAddresses();

}  // namespace vobix

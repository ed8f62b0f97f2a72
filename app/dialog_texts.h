#pragma once

#include <string>
#include <string_view>

// The texts of the Help and About boxes, the same in every window.

namespace vobix {

// The help text: four paragraphs, an empty line between each two,
// no line feed at the end; downloadAddress ends the third paragraph.
[[nodiscard]] std::string HelpText(std::string_view downloadAddress);

inline constexpr char kHelpCaption[] = "Help On Vobix! Viewer";
inline constexpr char kCloseButton[] = "Close";

inline constexpr char kAboutCaption[] = "About Vobix! Viewer";
inline constexpr char kAboutVersionLine[] = "Vobix! Viewer Version 1.1";
inline constexpr char kAboutInvitation[] =
    "Visit  our web site for information on Vobix! and other exciting Tarnwick software.";
inline constexpr char kAboutNotice[] = "Copyright (C) Tarnwick Software";

// The web addresses' defaults: the maker's site (the About box's Visit
// button) and the page the HotSync manager is downloaded from (the help
// text), and the environment variables that set them for one run.
inline constexpr char kDefaultMakerSite[] = "https://www.tarnwick.example/";
inline constexpr char kDefaultHotSyncDownload[] = "https://handhelds.tarnwick.example/hotsync/";
inline constexpr char kMakerSiteEnvironment[] = "VOBIX_MAKER_SITE";
inline constexpr char kHotSyncDownloadEnvironment[] = "VOBIX_HOTSYNC_DOWNLOAD";

// The host of an address of the form scheme://host[:port][/...]
// ("www.tarnwick.example"), or the address itself when it has none.
[[nodiscard]] std::string AddressHost(std::string_view address);

// Whether an address may be handed to the browser: only an http: or https:
// address ("http://..." or "https://...", the scheme in either case).
// Whatever else a setting names, a file or a program, is never opened.
[[nodiscard]] bool IsWebAddress(std::string_view address);

// " Visit   <host>": the Visit button's caption for the maker's address.
[[nodiscard]] std::string VisitCaption(std::string_view makerSite);

}  // namespace vobix

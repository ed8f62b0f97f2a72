/*
 * Builds the help dialog's text and the caption for the maker's site, and takes web addresses
 * apart for display. The functions work on the strings passed in alone and open nothing.
 */
#include "app/dialog_texts.h"

namespace vobix {

std::string HelpText(std::string_view downloadAddress) {
  std::string text =
      "Vobix! Viewer can only display notes created (or most recently viewed) by version 3.2 "
      "or later of Vobix!"
      "\n\n"
      "If you need to you can install Vobix! 3..22 by rerunning the Vobix Viewer installation"
      "\n\n"
      "HotSyncing Vobix! Viewer with Vobix! requires HotSync manager version 3.0 or later which "
      "you can download from ";
  text += downloadAddress;
  text +=
      "\n\n"
      "It is possible that the HotSync manager will not restart properly following the "
      "installation of Vobix! Viewer. If this happens then your Palm will report a failure to "
      "communicate with your PC when you try a hotsync. To fix this problem you need to "
      "restart the hotsync manager manually typically by typing c;\\Palm\\hotsync";
  return text;
}

// An address without "://", or with nothing left as host, comes back whole, so the caption is not
// left blank.
std::string AddressHost(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::string(address);
  std::string_view rest = address.substr(scheme + 3);
  // The path goes first, so that an '@' or ':' in it is not mistaken for part of the host.
  // "u:p@h:80/x" shrinks to "u:p@h:80", then "h:80", then "h"; cutting at the colon before the '@'
  // would leave "u".
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  return rest.empty() ? std::string(address) : std::string(rest);
}

bool IsWebAddress(std::string_view address) {
  const auto startsWith = [address](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = address[i];
      // Lowers ASCII letters by hand, independent of the locale; prefixes must therefore be given
      // in lower case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

std::string VisitCaption(std::string_view makerSite) { return " Visit   " + AddressHost(makerSite); }

}  // namespace vobix

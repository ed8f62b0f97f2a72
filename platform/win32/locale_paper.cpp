#include "platform/paper_size.h"

namespace vobix {

// Windows names its locales otherwise ("en-US") and describes no POSIX
// locale's paper: the territory decides (PaperSizeOfLocale).
std::optional<unsigned> LocalePaperWidth(const std::string&) { return std::nullopt; }

}  // namespace vobix

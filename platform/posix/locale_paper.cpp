#include <langinfo.h>
#include <locale.h>

#include <cstdint>

#include "platform/paper_size.h"

namespace vobix {

std::optional<unsigned> LocalePaperWidth(const std::string& locale) {
  const locale_t handle = ::newlocale(LC_PAPER_MASK, locale.c_str(), static_cast<locale_t>(nullptr));
  if (handle == static_cast<locale_t>(nullptr)) return std::nullopt;
  // The C library hands the number over in the place of the string pointer.
  const auto word = reinterpret_cast<std::uintptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, handle));
  ::freelocale(handle);
  return static_cast<unsigned>(word);
}

}  // namespace vobix

/*
 * Shows each message through MessageBoxW, which returns only once the box is closed, so Show
 * blocks its caller.
 */
#include "platform/win32/message_box_sink.h"

#include "platform/win32/text.h"

namespace vobix {

void Win32MessageBoxSink::Show(std::string_view text) {
  ::MessageBoxW(::GetActiveWindow(), win32::Widen(text).c_str(), L"Vobix! Viewer",
                MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

}  // namespace vobix

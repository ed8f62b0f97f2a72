#pragma once

#include <string_view>

#include "platform/message_sink.h"

namespace vobix {

// Each message in a modal box of its own: MessageBoxW with the caption
// "Vobix! Viewer", the warning icon and an OK button.
class Win32MessageBoxSink final : public MessageSink {
 public:
  void Show(std::string_view text) override;
};

}  // namespace vobix

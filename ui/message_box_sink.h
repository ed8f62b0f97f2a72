#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_sink.h"

namespace vobix {

// Shows each message as a modal warning box captioned "Vobix! Viewer" with
// an OK button, over the main window once there is one.
class MessageBoxSink final : public MessageSink {
 public:
  void Show(std::string_view text) override;
  void SetParent(QWidget* parent) { m_parent = parent; }

 private:
  QPointer<QWidget> m_parent;
};

}  // namespace vobix

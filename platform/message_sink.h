#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where the system's user-facing messages go. The viewer shows each one as a
// modal warning box captioned "Vobix! Viewer" with an OK button; tools and tests
// collect them.

namespace vobix {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows one message and returns when the user has acknowledged it.
  virtual void Show(std::string_view text) = 0;
};

// Keeps every message in order; used by tools and tests.
class CollectingMessageSink final : public MessageSink {
 public:
  void Show(std::string_view text) override { messages_.emplace_back(text); }
  [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  std::vector<std::string> messages_;
};

// Drops every message.
class NullMessageSink final : public MessageSink {
 public:
  void Show(std::string_view) override {}
};

}  // namespace vobix

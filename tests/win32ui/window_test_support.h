#pragma once

// What the Win32 window's tests under Wine share: a registry and a message
// sink held in memory, and the folders that bring a path to a given length.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_sink.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/win32/text.h"

namespace vobix::test {

// The machine-wide settings as keys of values, set by the test.
class MapRegistry final : public Registry {
 public:
  std::map<std::string, std::map<std::string, std::string>> keys;
  std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override {
    const auto it = keys.find(std::string(path));
    if (it == keys.end()) return nullptr;
    return std::make_unique<Key>(it->second);
  }

 private:
  struct Key final : RegistryKey {
    explicit Key(std::map<std::string, std::string> v) : values(std::move(v)) {}
    bool QueryValue(std::string_view name, char* buffer, std::uint32_t* size) override {
      const auto it = values.find(std::string(name));
      if (it == values.end() || it->second.size() + 1 > *size) return false;
      std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
      *size = static_cast<std::uint32_t>(it->second.size() + 1);
      return true;
    }
    std::map<std::string, std::string> values;
  };
};

// Every message the application shows, in order.
struct Said final : MessageSink {
  void Show(std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

// Makes folders below `base`, none longer than 60 characters, so that the
// path of `file` in the last of them is `length` characters long, and
// returns that last folder. Paths past MAX_PATH are made in their \\?\ form.
inline std::string FolderForPathOfLength(std::string folder, std::size_t length, const std::string& file) {
  std::size_t rest = length - folder.size() - 2 - file.size();
  for (int n = 0; rest > 0; ++n) {
    const std::size_t part = rest > 61 ? 60 : rest;
    folder = JoinPath(folder, std::string(part, static_cast<char>('a' + n % 26)));
    ::CreateDirectoryW((L"\\\\?\\" + win32::Widen(folder)).c_str(), nullptr);
    rest -= rest > 61 ? 61 : rest;
  }
  return folder;
}

}  // namespace vobix::test

// libFuzzer target: a whole note database file through the loader, every
// bitmap converted on the way, then each converted bitmap serialized.

#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/message_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vobix::NullMessageSink sink;
  vobix::CVobixDatabase db;
  db.LoadBytes(std::span<const std::uint8_t>(data, size), sink);
  for (const auto& note : db.m_notes) {
    if (const vobix::CVobixBitmap* bitmap = note->FirstBitmap()) {
      const auto bmp = bitmap->BmpFileBytes();
      if (bmp.size() < 14) __builtin_trap();
    }
  }
  db.ShowLoadStatus(sink);
  db.Clear();
  return 0;
}

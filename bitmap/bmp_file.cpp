// The .bmp file and packed-DIB forms of a converted bitmap, and WriteBmp.

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "bitmap/export_image.h"
#include "bitmap/vobix_bitmap.h"
#include "platform/careful_save.h"
#include "platform/message_sink.h"

namespace vobix {
namespace {

constexpr std::size_t kFileHeaderSize = 14;

void putU16LE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32LE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// BITMAPFILEHEADER: bfType "BM", bfSize, two reserved words, bfOffBits.
std::array<std::uint8_t, kFileHeaderSize> fileHeader(const BITMAPINFO& info) {
  const std::uint64_t offBits = kFileHeaderSize + info.InfoSize();
  const std::uint64_t size = offBits + info.bmiHeader.biSizeImage;
  std::array<std::uint8_t, kFileHeaderSize> h{};
  putU16LE(&h[0], 0x4D42);
  putU32LE(&h[2], static_cast<std::uint32_t>(size));
  putU32LE(&h[10], static_cast<std::uint32_t>(offBits));
  return h;
}

}  // namespace

std::vector<std::uint8_t> CVobixBitmap::BmpFileBytes() const {
  std::vector<std::uint8_t> out;
  const HeldDib held = Hold();
  if (held.info() == nullptr) return out;
  const ExportDib dib = MakeExportDib(*held.info(), held.pixels());
  out.reserve(kFileHeaderSize + dib.info.InfoSize() + dib.pixels.size());
  const auto header = fileHeader(dib.info);
  out.insert(out.end(), header.begin(), header.end());
  SerializeInfo(dib.info, out);
  out.insert(out.end(), dib.pixels.begin(), dib.pixels.end());
  return out;
}

std::vector<std::uint8_t> CVobixBitmap::PackedDibBytes() const {
  std::vector<std::uint8_t> out;
  const HeldDib held = Hold();
  if (held.info() == nullptr) return out;
  const ExportDib dib = MakeExportDib(*held.info(), held.pixels());
  out.reserve(dib.info.InfoSize() + dib.pixels.size());
  SerializeInfo(dib.info, out);
  out.insert(out.end(), dib.pixels.begin(), dib.pixels.end());
  return out;
}

std::vector<const char*> BmpSaveMessages(const SaveResult& save) {
  static constexpr const char* kWriteMessages[] = {
      "Failed to write BITMAPFILEHEADER to bmp file",
      "Failed to write the BITMAPINFO  to bmp file",
      "Failed to write colour indices array",
  };
  switch (save.status) {
    case SaveResult::Status::kSaved:
      return {};
    case SaveResult::Status::kCannotCreate:
      return {"Failed to create file for bmp write"};
    case SaveResult::Status::kWriteFailed: {
      std::vector<const char*> out{kWriteMessages[std::min<std::size_t>(save.failedPart, 2)]};
      if (save.closeFailedToo) out.push_back("Failed to close bmp file");
      return out;
    }
    case SaveResult::Status::kCloseFailed:
      return {"Failed to close bmp file"};
  }
  return {};
}

BmpWriteResult CVobixBitmap::WriteBmp(const std::string& path, MessageSink& messages,
                                      SaveDurability durability) const {
  BmpWriteResult result;
  const HeldDib held = Hold();
  if (held.info() == nullptr) return result;
  result.converted = true;
  const ExportDib dib = MakeExportDib(*held.info(), held.pixels());
  const auto header = fileHeader(dib.info);
  std::vector<std::uint8_t> info;
  SerializeInfo(dib.info, info);
  const std::span<const std::uint8_t> parts[] = {header, info, dib.pixels};
  result.save = SaveFileCarefully(path, parts, durability);
  for (const char* text : BmpSaveMessages(result.save)) messages.Show(text);
  return result;
}

}  // namespace vobix

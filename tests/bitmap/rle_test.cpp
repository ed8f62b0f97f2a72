#include "bitmap/rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/outcome_messages.h"

namespace vobix {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct RleCase {
  const char* name;
  Bytes stream;           // from the length field M to the payload's end
  std::size_t imageSize;  // pre-filled with 0xEE to show what was written
  Bytes expected;         // the whole image after decoding
  std::vector<std::string> messages;
};

Bytes filled(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// The messages a stream that ends so shows while its note loads.
std::vector<std::string> messagesOf(const RleResult& result) {
  const char* text = RleMessage(result.end);
  return text == nullptr ? std::vector<std::string>{} : std::vector<std::string>{text};
}
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DecodeRle, Streams) {
  const char* kNoTerminator = "Didn't find terminator";
  const char* kNoMatch = "Didn't match length";
  const char* kOverrun = "About to overrun uncompressed image";
  const RleCase cases[] = {
      {"exact fill", {0, 4, 5, 0xAA, 0, 0}, 5, filled(5, 0xAA), {}},
      {"terminator before the image is full", {0, 4, 5, 0xAA, 0, 0}, 8,
       concat(filled(5, 0xAA), filled(3, 0xEE)), {}},
      {"terminator not last", {0, 6, 5, 0xAA, 0, 0, 1, 0xBB}, 6,
       concat(filled(5, 0xAA), filled(1, 0xEE)), {kNoMatch}},
      {"no terminator", {0, 4, 5, 0xAA, 3, 0xBB}, 9,
       concat(concat(filled(5, 0xAA), filled(3, 0xBB)), filled(1, 0xEE)), {kNoTerminator}},
      {"overrun writes nothing of the run", {0, 4, 0xC8, 0xAA, 0, 0}, 100, filled(100, 0xEE),
       {kOverrun}},
      {"run ending exactly at the image size", {0, 6, 2, 1, 3, 2, 0, 0}, 5, {1, 1, 2, 2, 2}, {}},
      {"empty stream", {0, 0}, 2, filled(2, 0xEE), {kNoTerminator}},
      // M that runs past the payload ends at the payload's end: the
      // terminator that ends the payload then ends the stream too.
      {"M clipped to the payload", {0, 40, 2, 7, 0, 0}, 4, {7, 7, 0xEE, 0xEE}, {}},
      {"M clipped, no terminator", {0, 40, 2, 7}, 4, {7, 7, 0xEE, 0xEE}, {kNoTerminator}},
      // A count byte that is the last of the M bytes takes its value from
      // just past them; past the payload's end the value is 0.
      {"value byte just past M", {0, 1, 2, 9}, 3, {9, 9, 0xEE}, {kNoTerminator}},
      {"value byte past the payload", {0, 1, 2}, 3, {0, 0, 0xEE}, {kNoTerminator}},
      {"length field cut short", {0}, 2, filled(2, 0xEE), {kNoTerminator}},
      {"nothing at all", {}, 2, filled(2, 0xEE), {kNoTerminator}},
      {"lone zero count at the end", {0, 1, 0}, 2, filled(2, 0xEE), {kNoMatch}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image(c.imageSize, 0xEE);
    const RleResult decoded = DecodeRle(image, c.stream);
    EXPECT_EQ(image, c.expected);
    EXPECT_EQ(messagesOf(decoded), c.messages);
    EXPECT_EQ(messagesOf(CheckRle(c.stream, c.imageSize)), c.messages);
  }
}

// The decoder as the format describes it, one run at a time.
std::vector<std::string> referenceDecode(Bytes& image, const Bytes& stream) {
  const std::size_t avail = stream.size() >= 2 ? stream.size() - 2 : 0;
  const std::size_t m = stream.size() >= 2 ? std::min<std::size_t>(stream[0] << 8 | stream[1], avail) : 0;
  std::size_t p = 0;
  std::size_t o = 0;
  for (;;) {
    if (p >= m) return {"Didn't find terminator"};
    const std::size_t k = stream[2 + p];
    if (k == 0) return p + 2 == m ? std::vector<std::string>{} : std::vector<std::string>{"Didn't match length"};
    if (o + k > image.size()) return {"About to overrun uncompressed image"};
    const std::uint8_t value = p + 1 < avail ? stream[2 + p + 1] : 0;
    for (std::size_t i = 0; i < k; ++i) image[o++] = value;
    p += 2;
  }
}

TEST(DecodeRle, AgreesWithTheReferenceOnRandomStreams) {
  // Mostly short runs, some long ones and the odd zero count, over zero-filled
  // images as the conversion hands them over.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    const std::size_t imageSize = next() % 300;
    const std::size_t pairs = next() % 120;
    Bytes stream = {0, 0};
    for (std::size_t i = 0; i < pairs; ++i) {
      const std::uint32_t r = next();
      const std::uint8_t count = r % 50 == 0 ? 0 : (r % 7 == 0 ? static_cast<std::uint8_t>(r >> 8) : 1 + (r >> 8) % 16);
      stream.push_back(count);
      stream.push_back(static_cast<std::uint8_t>(1 + (r >> 16) % 255));
    }
    if (next() % 3 != 0) stream.insert(stream.end(), {0, 0});
    std::size_t m = stream.size() - 2;
    if (next() % 5 == 0) m += next() % 6;        // M past the payload's end
    if (next() % 5 == 0) stream.pop_back();      // a stream cut short
    stream[0] = static_cast<std::uint8_t>(m >> 8);
    stream[1] = static_cast<std::uint8_t>(m);
    Bytes expected(imageSize, 0);
    const auto expectedMessages = referenceDecode(expected, stream);
    Bytes image(imageSize, 0);
    const RleResult decoded = DecodeRle(image, stream);
    ASSERT_EQ(image, expected);
    ASSERT_EQ(messagesOf(decoded), expectedMessages);
    // The check at load says and counts what the expansion does, writing nothing.
    const RleResult checked = CheckRle(stream, imageSize);
    ASSERT_EQ(checked.written, decoded.written);
    ASSERT_EQ(checked.end, decoded.end);
  }
}

TEST(DecodeRle, CountsTheBytesItWrote) {
  Bytes image(10, 0);
  EXPECT_EQ(DecodeRle(image, Bytes{0, 6, 3, 1, 4, 2, 0, 0}).written, 7u);
  EXPECT_EQ(DecodeRle(image, Bytes{0, 4, 3, 1, 9, 2}).written, 3u);  // overrun after 3
}

TEST(FlipRows, ReversesRowOrder) {
  struct Case {
    std::size_t rows;
    Bytes before;
    Bytes after;
  };
  const Case cases[] = {
      {0, {}, {}},
      {1, {1, 2}, {1, 2}},
      {2, {1, 2, 3, 4}, {3, 4, 1, 2}},
      {3, {1, 1, 2, 2, 3, 3}, {3, 3, 2, 2, 1, 1}},
      {4, {0, 0, 1, 1, 2, 2, 3, 3}, {3, 3, 2, 2, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Bytes bits = c.before;
    FlipRows(bits.data(), c.rows, 2);
    EXPECT_EQ(bits, c.after);
  }
}

}  // namespace
}  // namespace vobix

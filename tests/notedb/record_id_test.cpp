/*
 * Runs ParseRecordId over a table of byte fields: leading white space is skipped, one sign may
 * come before the digits, the first other byte ends them, no digits give 0, and larger values are
 * held at the ends of the 32-bit range.
 */
#include "notedb/record_id.h"

#include <gtest/gtest.h>

#include <string>

namespace vobix {
namespace {

TEST(ParseRecordId, Cases) {
  struct Case {
    std::string field;
    std::int32_t id;
  };
  const Case cases[] = {
      {"42", 42},
      {"0042", 42},
      {" 7x", 7},
      {"abc", 0},
      {"", 0},
      {"-12", -12},
      {"+5", 5},
      {" \t\n\v\f\r9", 9},
      {"- 5", 0},
      {"+-5", 0},
      {"4 2", 4},
      {std::string("12\0" "34", 5), 12},  // no terminating zero is needed, one ends the digits
      {"\xA0" "5", 0},                   // not white space in the "C" locale
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"-99999999999999999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Passed with its size, so bytes after an embedded zero reach the parser too.
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.field.data());
    EXPECT_EQ(ParseRecordId(std::span<const std::uint8_t>(p, c.field.size())), c.id);
  }
}

}  // namespace
}  // namespace vobix

// The growing array behind a sheet's tables: values kept through growth
// from malloc's memory into pages of their own and on, through shrinking,
// copies and moves, and appends of its own values.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/growing_array.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ratedesk {
namespace {

// Counts up to 3 million values, checking all of them each time the array
// has grown.
TEST(GrowingArray, KeepsItsValuesAsItGrowsPastItsOwnPages) {
  GrowingArray<std::uint64_t> array;
  std::vector<std::uint64_t> expected;
  constexpr std::size_t kCount = 3'000'000;  // 24 MB: grown by remapping several times
  int grown = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::size_t capacity = array.capacity();
    array.push_back(i * 7 + 1);
    expected.push_back(i * 7 + 1);
    if (array.capacity() != capacity) {
      ++grown;
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), array.begin())) << i;
    }
  }
  EXPECT_GT(grown, 10);
  ASSERT_EQ(array.size(), kCount);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), array.begin()));
  array.resize(10);
  array.shrink_to_fit();  // from its own pages back into malloc's memory
  EXPECT_EQ(array.capacity(), 10u);
  EXPECT_TRUE(std::equal(array.begin(), array.end(), expected.begin()));
  array.resize(12, 5);
  EXPECT_EQ(array[11], 5u);
  EXPECT_EQ(array[9], expected[9]);
}

TEST(GrowingArray, AppendsOfItsOwnBytesSurviveItsGrowth) {
  GrowingArray<char> text;
  const std::string_view seed = "Port of call ";
  text.append(seed.data(), seed.size());
  std::string expected(seed);
  // Each append doubles the text from its own bytes: it must be read before
  // the array moves.
  while (text.size() < (std::size_t{3} << 20)) {
    text.append(text.data(), text.size());
    expected += expected;
    ASSERT_EQ(std::string_view(text.data(), text.size()), expected);
  }
}

#if defined(__linux__)
// Advice given to part of its pages splits its mapping, which mremap then
// refuses to grow: it grows by a copy instead.
TEST(GrowingArray, GrowsWhereItsPagesCannotBeRemapped) {
  GrowingArray<std::uint32_t> array;
  array.reserve(std::size_t{3} << 20);  // 12 MB
  for (std::uint32_t i = 0; i < (3u << 20); ++i) array.push_back(i);
  const auto start = reinterpret_cast<std::uintptr_t>(array.data());
  const std::uintptr_t huge = std::uintptr_t{2} << 20;
  const std::uintptr_t middle = (start + huge - 1) & ~(huge - 1);
  ASSERT_EQ(::madvise(reinterpret_cast<void*>(middle), huge, MADV_NOHUGEPAGE), 0);
  array.push_back(7);  // past its room
  ASSERT_EQ(array.size(), (std::size_t{3} << 20) + 1);
  for (std::uint32_t i = 0; i < (3u << 20); ++i) ASSERT_EQ(array[i], i);
  EXPECT_EQ(array.back(), 7u);
}
#endif

TEST(GrowingArray, CopiesAndMovesAreWhole) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{1} << 18}) {
    GrowingArray<std::uint32_t> array;
    for (std::size_t i = 0; i < count; ++i) array.push_back(static_cast<std::uint32_t>(i));
    GrowingArray<std::uint32_t> copy(array);
    GrowingArray<std::uint32_t> assigned;
    assigned.push_back(99);
    assigned = copy;
    GrowingArray<std::uint32_t> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    for (const GrowingArray<std::uint32_t>* a : {&array, &assigned, &moved}) {
      ASSERT_EQ(a->size(), count);
      std::uint32_t n = 0;
      for (const std::uint32_t v : *a) EXPECT_EQ(v, n++);
    }
    if (count > 0) {
      EXPECT_NE(moved.data(), array.data());
    }
    array = std::move(moved);
    EXPECT_EQ(array.size(), count);
  }
}

}  // namespace
}  // namespace ratedesk

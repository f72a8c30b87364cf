// memcpy for the short texts most fields and list cells hold and the small records most lists
// and reports read, without a call: two copies of a block that overlap as needed cover any
// length up to twice it. For reads of every row, where a call per field shows.
#pragma once

#include <cstddef>
#include <cstring>

namespace rt {

namespace detail {
template <std::size_t W>
struct CopyBlock {
  unsigned char bytes[W];
};

template <std::size_t W>
inline void overlappingPair(unsigned char* to, const unsigned char* from, std::size_t n) {
  CopyBlock<W> head, tail;
  std::memcpy(&head, from, W);
  std::memcpy(&tail, from + n - W, W);
  std::memcpy(to, &head, W);
  std::memcpy(to + n - W, &tail, W);
}
}  // namespace detail

// Copies `n` bytes from `from` to `to`; the two must not overlap.
inline void copyShort(void* to, const void* from, std::size_t n) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (n > 64)
    std::memcpy(t, f, n);
  else if (n > 32)
    detail::overlappingPair<32>(t, f, n);
  else if (n > 16)
    detail::overlappingPair<16>(t, f, n);
  else if (n >= 8)
    detail::overlappingPair<8>(t, f, n);
  else if (n >= 4)
    detail::overlappingPair<4>(t, f, n);
  else if (n >= 2)
    detail::overlappingPair<2>(t, f, n);
  else if (n == 1)
    *t = *f;
}

}  // namespace rt

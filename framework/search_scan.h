// The scans a list's search test runs over a text to find where a match may begin: the
// places whose byte is the one wanted (the search's first byte, for a letter in either case).
// Two ways of doing it, several bytes at a time: sixteen with SSE2, eight in a machine word
// without it. Both are compiled where SSE2 is, so that the tests run the word scan on every
// machine, not only where the program uses it.
//
// Contract of both: `tryAt(i)` is called for every place i < n whose byte matches and, when
// `next` is given, whose following byte in the text matches `next`, in increasing order, each
// once; it may also be called for other places (the word scan's borrows, and the word scan
// does not look at `next`), which the caller's check rejects. A place whose following byte
// lies past the text may be left out when `next` is given: give it only when the blanks that
// pad a text cannot match it. The scan stops at the first call that returns true and returns
// true; else it returns false with `notAscii` set when any byte of the text is 0x80 or above
// (left as it was when it returns true). Nothing past `text + n` is read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fw::search_scan {

// A byte a match has at a place: `byte` with `caseBit` set, which is 0x20 for a letter (a byte
// with 0x20 set is the lower case of a letter, and of nothing else a letter's is).
struct Wanted {
  std::uint8_t caseBit = 0, byte = 0;
  // For a byte of a search, which is upper-cased.
  static constexpr Wanted of(unsigned char c) {
    const bool letter = c >= 'A' && c <= 'Z';
    return {static_cast<std::uint8_t>(letter ? 0x20 : 0),
            static_cast<std::uint8_t>(letter ? c | 0x20u : c)};
  }
};
static_assert(Wanted::of('A').byte == 'a' && Wanted::of('Z').caseBit == 0x20);
static_assert(Wanted::of('\'').byte == '\'' && Wanted::of('@').caseBit == 0);

// Inlined into the search test: a call per text costs more than the scan of a short one.
#define CREWLEDGER_SCAN_INLINE [[gnu::always_inline]] inline

// A text of less than eight bytes in a word, zeros past it (they begin no match): from two
// reads of four bytes that overlap as needed, or byte by byte when shorter.
CREWLEDGER_SCAN_INLINE std::uint64_t shortWord(const char* text, std::size_t n) {
  static_assert(std::endian::native == std::endian::little);
  if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, text, 4);
    std::memcpy(&last, text + n - 4, 4);
    return first | (std::uint64_t{last} >> (8 * (8 - n))) << 32;
  }
  std::uint64_t word = 0;
  for (std::size_t k = 0; k < n; ++k)
    word |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
  return word;
}

template <class Try>
CREWLEDGER_SCAN_INLINE bool words(const char* text, std::size_t n, Wanted first, bool& notAscii,
                                  Try&& tryAt) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;  // a byte in each of a word's eight
  constexpr std::uint64_t kHighs = kOnes * 0x80;
  const std::uint64_t caseBits = kOnes * first.caseBit, wantedBytes = kOnes * first.byte;
  std::uint64_t high = 0;
  for (std::size_t at = 0; at < n; at += 8) {
    std::uint64_t word = 0;  // past the text: zeros, which begin no match
    if (n - at >= 8) {
      std::memcpy(&word, text + at, 8);
    } else if (n >= 8) {
      // The last eight bytes, without those read already.
      std::memcpy(&word, text + n - 8, 8);
      word >>= 8 * (8 - (n - at));
    } else {
      word = shortWord(text, n);
    }
    high |= word;
    const std::uint64_t v = (word | caseBits) ^ wantedBytes;
    // A zero byte of v, and maybe bytes above it: each is tried.
    for (std::uint64_t z = (v - kOnes) & ~v & kHighs; z != 0; z &= z - 1) {
      const std::size_t i = at + static_cast<std::size_t>(std::countr_zero(z)) / 8;
      if (i < n && tryAt(i)) return true;
    }
  }
  notAscii = (high & kHighs) != 0;
  return false;
}

#if defined(__SSE2__)
// The wanted bytes spread over sixteen lanes, made once per search rather than once per text.
struct Sixteens {
  __m128i caseBits, wantedBytes, nextCaseBits, nextBytes;
  bool hasNext;
  Sixteens(Wanted first, const Wanted* next)
      : caseBits(_mm_set1_epi8(static_cast<char>(first.caseBit))),
        wantedBytes(_mm_set1_epi8(static_cast<char>(first.byte))),
        nextCaseBits(_mm_set1_epi8(static_cast<char>(next ? next->caseBit : 0))),
        nextBytes(_mm_set1_epi8(static_cast<char>(next ? next->byte : 0))),
        hasNext(next != nullptr) {}
};

// A text of less than sixteen bytes in a block, zeros past it (they begin no match), built in
// registers from two reads that overlap as needed: going through memory on the stack, the
// block's load waited for the stores of the copy to land.
CREWLEDGER_SCAN_INLINE __m128i shortBlock(const char* text, std::size_t n) {
  if (n >= 8) {
    // The last eight bytes moved down past those the first eight hold.
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + n - 8));
    return _mm_unpacklo_epi64(
        first, _mm_srl_epi64(last, _mm_cvtsi32_si128(static_cast<int>(8 * (16 - n)))));
  }
  return _mm_set_epi64x(0, static_cast<long long>(shortWord(text, n)));
}

template <class Try>
CREWLEDGER_SCAN_INLINE bool sixteens(const char* text, std::size_t n, const Sixteens& wanted,
                                     bool& notAscii, Try&& tryAt) {
  int high = 0;
  for (std::size_t at = 0; at < n; at += 16) {
    // A text of less than sixteen bytes is put together in registers (shortBlock); the last
    // sixteen of a longer one are read over those already seen.
    std::size_t base = at;
    __m128i block;
    if (n - at >= 16) {
      block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    } else if (n >= 16) {
      base = n - 16;
      block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
    } else {
      block = shortBlock(text, n);
    }
    auto begins = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_or_si128(block, wanted.caseBits), wanted.wantedBytes)));
    if (wanted.hasNext && begins != 0) {
      // Each place's following byte is the block moved down by one; the last place's lies
      // in the next block, so it stays.
      const __m128i following = _mm_srli_si128(block, 1);
      begins &= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    _mm_or_si128(following, wanted.nextCaseBits), wanted.nextBytes))) |
                0x8000u;
    }
    high |= _mm_movemask_epi8(block);
    begins &= ~((1u << (at - base)) - 1);  // seen already
    for (; begins != 0; begins &= begins - 1) {
      const std::size_t i = base + static_cast<std::size_t>(std::countr_zero(begins));
      if (i < n && tryAt(i)) return true;
    }
  }
  notAscii = high != 0;
  return false;
}
#endif

// The scan the program uses on this machine, for one search: what it wants of each text is
// worked out when it is made.
class Scan {
 public:
  Scan() : Scan(Wanted{}, nullptr) {}
#if defined(__SSE2__)
  Scan(Wanted first, const Wanted* next) : wanted_(first, next) {}
#else
  Scan(Wanted first, const Wanted*) : wanted_(first) {}
#endif

  template <class Try>
  CREWLEDGER_SCAN_INLINE bool operator()(const char* text, std::size_t n, bool& notAscii,
                                         Try&& tryAt) const {
#if defined(__SSE2__)
    return sixteens(text, n, wanted_, notAscii, static_cast<Try&&>(tryAt));
#else
    return words(text, n, wanted_, notAscii, static_cast<Try&&>(tryAt));
#endif
  }

 private:
#if defined(__SSE2__)
  Sixteens wanted_;
#else
  Wanted wanted_;
#endif
};

#undef CREWLEDGER_SCAN_INLINE

}  // namespace fw::search_scan

#pragma once
// The scanner's classes of 16 bytes at once, as bit masks (bit i for byte i): word bytes,
// sentence enders, CR and LF. Shared by the word scanner's 16-byte window and the parse
// records' bulk scan; the line-break mask also by the text readers and the report pane. Must agree with WordChars and SentenceEnders; both scanners are held
// against plain byte loops in their tests.

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace clausemill::byte_masks {

struct Masks16 {
    std::uint32_t word;
    std::uint32_t ender;
    std::uint32_t cr;
    std::uint32_t lf;
};

/// Bytes in [low, low + count): the unsigned range test through the signed compare, both sides
/// shifted by 0x80.
inline __m128i inRange(__m128i bytes, char low, int count) {
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + count)));
}

inline std::uint32_t maskOf(__m128i bytes, char c) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

/// The bytes of a block that are CR or LF.
inline std::uint32_t LineBreakMask(__m128i bytes) {
    return maskOf(bytes, '\r') | maskOf(bytes, '\n');
}

/// The classes of the 16 bytes at at (all of them must be readable).
inline Masks16 Classify16(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i digit = inRange(bytes, '0', 10);
    const __m128i letter = inRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
    const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
    const __m128i word = _mm_or_si128(_mm_or_si128(digit, letter), underscore);
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(word)),
            maskOf(bytes, '.') | maskOf(bytes, '!') | maskOf(bytes, '?'), maskOf(bytes, '\r'),
            maskOf(bytes, '\n')};
}

}  // namespace clausemill::byte_masks

#endif

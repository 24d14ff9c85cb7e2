#pragma once
// Printable ASCII, 0x20 to 0x7E: the bytes the display rule shows as themselves, one byte one
// character, and that every rendering writes as they are (but those its format gives a
// meaning). One test, for a byte and for 16 bytes at once, so the renderings, the report pane
// and the window's layout cannot disagree on it. Words and delimiter runs are nearly always
// at most 16 bytes of it: told and copied with one load and one store.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace clausemill {

constexpr bool IsPrintableAsciiByte(unsigned char b) { return b >= 0x20 && b <= 0x7E; }

/// Bits 0 to n - 1 set, for the first n <= 16 bytes of a Bytes16.
constexpr std::uint32_t FirstBytes(std::size_t n) { return (std::uint32_t{1} << n) - 1; }

/// Sixteen bytes loaded once and asked about as bit masks, bit i for byte i.
class Bytes16 {
public:
    /// The 16 bytes from at, all of which must be readable.
    explicit Bytes16(const char* at) {
#if defined(__SSE2__)
        bytes_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
#else
        std::memcpy(bytes_, at, 16);
#endif
    }

    /// The bytes outside 0x20 to 0x7E.
    std::uint32_t NotPrintable() const {
#if defined(__SSE2__)
        // Below 0x20 and, as signed bytes (0x80 and above are negative), above 0x7E.
        return mask(_mm_or_si128(_mm_cmplt_epi8(bytes_, _mm_set1_epi8(0x20)),
                                 _mm_cmpgt_epi8(bytes_, _mm_set1_epi8(0x7E))));
#else
        std::uint32_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= std::uint32_t{!IsPrintableAsciiByte(bytes_[i])} << i;
        return bits;
#endif
    }

    /// The bytes equal to c.
    std::uint32_t Equal(char c) const {
#if defined(__SSE2__)
        return mask(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(c)));
#else
        std::uint32_t bits = 0;
        for (int i = 0; i < 16; ++i) {
            bits |= std::uint32_t{bytes_[i] == static_cast<unsigned char>(c)} << i;
        }
        return bits;
#endif
    }

    /// The bytes from 0x80 on.
    std::uint32_t NotAscii() const {
#if defined(__SSE2__)
        return mask(bytes_);
#else
        std::uint32_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= std::uint32_t{bytes_[i] >= 0x80} << i;
        return bits;
#endif
    }

    /// Writes the 16 bytes to at.
    void StoreTo(char* at) const {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes_);
#else
        std::memcpy(at, bytes_, 16);
#endif
    }

private:
#if defined(__SSE2__)
    static std::uint32_t mask(__m128i lanes) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
    }
    __m128i bytes_;
#else
    unsigned char bytes_[16];
#endif
};

}  // namespace clausemill

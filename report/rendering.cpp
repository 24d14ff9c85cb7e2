/*
 * Makes a rendering from its format's table row, and counts UTF-8 characters as the size less the
 * continuation bytes, sixteen bytes at a time under SSE2.
 */
#include "report/rendering.h"

#include <algorithm>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace clausemill {

std::unique_ptr<Rendering> MakeRendering(OutputFormat format, const RenderOptions& options) {
    // A negative value would become huge in the cast, so one test covers both ends before the row
    // is looked up.
    if (static_cast<std::size_t>(format) >= std::size(OutputFormats)) {
        throw std::invalid_argument("unknown output format");
    }
    return InfoOf(format).make(options);
}

std::int64_t CountCodePoints(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::int64_t continuations = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Continuation bytes 0x80 .. 0xBF are the signed bytes below -64; 255 blocks at most per
    // sum, so no byte counter overflows.
    const __m128i limit = _mm_set1_epi8(-64);
    while (size - i >= 16) {
        const std::size_t blocks = std::min<std::size_t>((size - i) / 16, 255);
        __m128i counts = _mm_setzero_si128();
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            // A match is 0xFF, that is -1, so subtracting it adds one to that byte's counter.
            counts = _mm_sub_epi8(counts, _mm_cmplt_epi8(chunk, limit));
        }
        // Sums each half's eight counters into a 64-bit lane, at most 8 * 255 = 2040.
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        continuations += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    // After the SSE2 loop at most 15 bytes remain; without SSE2 this counts the whole text.
    for (; i < size; ++i) continuations += (bytes[i] & 0xC0) == 0x80;
    return static_cast<std::int64_t>(size) - continuations;
}

}  // namespace clausemill

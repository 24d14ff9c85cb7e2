#include "parsing/text_decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parsing/byte_masks.h"
#include "parsing/utf8.h"

namespace clausemill {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Windows-1252 bytes 0x80..0x9F; 0xA0..0xFF are the code points of the same value. The five
// bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls
// of the same value, so no byte of a file is lost.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};  // 0x98

constexpr char32_t cp1252CodePoint(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b};
}

// Length of the leading run of ASCII bytes, 16 at a time: book-sized English texts are almost
// all ASCII, and this loop is what makes their checking and decoding cheap.
std::size_t asciiPrefixLength(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const int high = _mm_movemask_epi8(chunk); high != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        }
    }
#endif
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// Length of the leading run of well-formed UTF-8: where the first byte that is not part of a
// sequence, or a sequence cut short by the end, begins.
std::size_t validUtf8Prefix(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (true) {
        i += asciiPrefixLength(p + i, n - i);
        if (i == n) return n;
        const int length = Utf8SequenceStart(p + i, n - i);
        if (length <= 0) return i;
        i += static_cast<std::size_t>(length);
    }
}

// The first CR or LF at or after from, or the end.
std::size_t nextLineBreakByte(std::string_view text, std::size_t from) {
    const unsigned char* p = bytesOf(text);
    std::size_t i = from;
#if defined(__SSE2__)
    while (text.size() - i >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const std::uint32_t breaks = byte_masks::LineBreakMask(chunk);
        if (breaks != 0) return i + static_cast<std::size_t>(__builtin_ctz(breaks));
        i += 16;
    }
#endif
    while (i < text.size() && p[i] != '\r' && p[i] != '\n') ++i;
    return i;
}

const void* findNul(std::string_view bytes) { return std::memchr(bytes.data(), 0, bytes.size()); }

std::size_t nulPosition(std::string_view bytes) {
    const void* nul = findNul(bytes);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data())
               : bytes.size();
}

}  // namespace

std::optional<TextEncoding> TextEncodingNamed(std::string_view name) {
    for (std::size_t k = 0; k < TextEncodingNames.size(); ++k) {
        if (TextEncodingNames[k] == name) return static_cast<TextEncoding>(k);
    }
    return std::nullopt;
}

ByteOrderMark ByteOrderMarkOf(std::string_view head) {
    if (head.starts_with("\xFF\xFE")) return {TextEncoding::Utf16LittleEndian, 2};
    if (head.starts_with("\xFE\xFF")) return {TextEncoding::Utf16BigEndian, 2};
    if (head.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
    return {};
}

// ---- UTF-8 verdicts

bool Utf8Check::Feed(std::string_view bytes) {
    const unsigned char* p = bytesOf(bytes);
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    auto fail = [this, n](std::uint64_t at) {
        invalid_ = true;
        firstInvalid_ = at;
        fed_ += n;
        return false;
    };
    if (invalid_) {
        fed_ += n;
        return false;
    }
    // A sequence begun in the last stretch, byte by byte until it is whole or broken.
    if (pendingCount_ > 0) {
        const std::uint64_t pendingAt = fed_ - pendingCount_;
        while (pendingCount_ > 0 && i < n) {
            pending_[pendingCount_++] = p[i++];
            const int length = Utf8SequenceStart(pending_, pendingCount_);
            if (length == 0) return fail(pendingAt);
            if (length > 0) pendingCount_ = 0;
        }
    }
    while (i < n) {
        i += asciiPrefixLength(p + i, n - i);
        if (i == n) break;
        nonAscii_ = true;
        const int length = Utf8SequenceStart(p + i, n - i);
        if (length == 0) return fail(fed_ + i);
        if (length == Utf8NeedsMore) {
            pendingCount_ = n - i;
            std::memcpy(pending_, p + i, pendingCount_);
            break;
        }
        i += static_cast<std::size_t>(length);
    }
    fed_ += n;
    return true;
}

Utf8Verdict Utf8Check::Verdict() const {
    if (invalid_ || pendingCount_ > 0) return Utf8Verdict::Invalid;
    return nonAscii_ ? Utf8Verdict::Utf8 : Utf8Verdict::Ascii;
}

Utf8Verdict Utf8VerdictOf(std::string_view bytes) {
    const unsigned char* p = bytesOf(bytes);
    const std::size_t ascii = asciiPrefixLength(p, bytes.size());
    if (ascii == bytes.size()) return Utf8Verdict::Ascii;
    return validUtf8Prefix(p + ascii, bytes.size() - ascii) == bytes.size() - ascii
               ? Utf8Verdict::Utf8
               : Utf8Verdict::Invalid;
}

// ---- line breaks

void CrLfWriter::Put(std::string_view text, std::string& out,
                     std::vector<std::int64_t>* widened) {
    std::size_t at = 0;
    if (pendingCr_ && !text.empty()) {
        pendingCr_ = false;
        if (text[0] == '\n') {
            out.append("\r\n");
            written_ += 2;
            at = 1;
        } else {
            putWidened(out, widened);
        }
    }
    // A CR LF is kept as it is, so text goes over in stretches that end only at a lone break
    // (or the stretch's end): one copy for a text with CR LF breaks.
    std::size_t from = at;
    auto copy = [&](std::size_t to) {
        out.append(text.substr(from, to - from));
        written_ += static_cast<std::int64_t>(to - from);
    };
    while (at < text.size()) {
        const std::size_t brk = nextLineBreakByte(text, at);
        if (brk == text.size()) break;
        if (text[brk] == '\r') {
            if (brk + 1 == text.size()) {
                copy(brk);
                pendingCr_ = true;
                return;
            }
            if (text[brk + 1] == '\n') {
                at = brk + 2;
                continue;
            }
        }
        copy(brk);
        putWidened(out, widened);  // a lone CR, or an LF not after a CR
        at = from = brk + 1;
    }
    copy(text.size());
}

void CrLfWriter::Finish(std::string& out, std::vector<std::int64_t>* widened) {
    if (pendingCr_) putWidened(out, widened);
    pendingCr_ = false;
}

void CrLfWriter::putWidened(std::string& out, std::vector<std::int64_t>* widened) {
    if (widened) widened->push_back(written_);
    out.append("\r\n");
    written_ += 2;
}

namespace {

// The line breaks of text that are not CR LF, and (in ascii) whether every byte is ASCII.
std::size_t countLoneLineBreaks(std::string_view text, bool* ascii) {
    const unsigned char* p = bytesOf(text);
    const std::size_t n = text.size();
    auto loneAt = [p, n](std::size_t i) -> std::size_t {
        if (p[i] == '\n') return i == 0 || p[i - 1] != '\r';
        if (p[i] == '\r') return i + 1 == n || p[i + 1] != '\n';
        return 0;
    };
    std::size_t count = 0;
    std::size_t i = 0;
    unsigned char seen = 0;  // every byte or-ed
#if defined(__SSE2__)
    // Byte i is compared with the bytes before and after it through loads at i - 1 and i + 1,
    // so the loop covers 1 .. n - 2 and the two ends are counted one by one.
    if (n >= 18) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        __m128i all = _mm_setzero_si128();
        count += loneAt(0);
        seen |= p[0];
        for (i = 1; i + 17 <= n; i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            all = _mm_or_si128(all, here);
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i loneLf =
                _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(here, lf));
            const __m128i loneCr =
                _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
            // Few bits are set, and most blocks have none: clear them one by one rather than
            // call a population count, which without POPCNT is a library call.
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(loneLf, loneCr)));
                 mask != 0; mask &= mask - 1) {
                ++count;
            }
        }
        if (_mm_movemask_epi8(all) != 0) seen |= 0x80;
    }
#endif
    for (; i < n; ++i) {
        count += loneAt(i);
        seen |= p[i];
    }
    if (ascii) *ascii = seen < 0x80;
    return count;
}

}  // namespace

std::size_t CountLoneLineBreaks(std::string_view text) { return countLoneLineBreaks(text, nullptr); }

ByteCensus CensusOf(std::string_view bytes) {
    bool ascii = true;
    ByteCensus census;
    census.loneLineBreaks = countLoneLineBreaks(bytes, &ascii);
    census.verdict = ascii ? Utf8Verdict::Ascii : Utf8VerdictOf(bytes);
    return census;
}

std::string NormalizeLineBreaks(std::string_view text) {
    const std::size_t lone = CountLoneLineBreaks(text);
    if (lone == 0) return std::string(text);
    std::string out;
    out.reserve(text.size() + lone);
    CrLfWriter writer;
    writer.Put(text, out, nullptr);
    writer.Finish(out, nullptr);
    return out;
}

std::vector<std::int64_t> WidenedLineBreaks(std::string_view text) {
    std::vector<std::int64_t> widened;
    const std::size_t lone = CountLoneLineBreaks(text);
    if (lone == 0) return widened;
    widened.reserve(lone);
    std::string out;
    out.reserve(text.size() + lone);
    CrLfWriter writer;
    writer.Put(text, out, &widened);
    writer.Finish(out, &widened);
    return widened;
}

// ---- decoding as the bytes come

TextDecoder::TextDecoder(TextEncoding encoding, bool crLfBreaks, std::uint64_t offset,
                         CrLfWriter lineBreaks)
    : encoding_(encoding == TextEncoding::Auto ? TextEncoding::Utf8 : encoding),
      crLfBreaks_(crLfBreaks), offset_(offset), lineBreaks_(lineBreaks) {}

bool TextDecoder::Feed(std::string_view bytes, std::string& out,
                       std::vector<std::int64_t>* widened) {
    if (ended_) return false;
    const bool utf16 = encoding_ == TextEncoding::Utf16LittleEndian ||
                       encoding_ == TextEncoding::Utf16BigEndian;
    std::string_view text = bytes;
    if (!utf16) {
        // Only the byte 0 decodes to NUL: the text ends before it.
        const std::size_t nul = nulPosition(bytes);
        if (nul < bytes.size()) {
            text = bytes.substr(0, nul);
            nulOffset_ = offset_ + nul;
        }
    }
    // What decodes to itself goes on as it stands; the rest is decoded into scratch first, or
    // straight into out when the line breaks stay as they are.
    std::string& decoded = crLfBreaks_ ? scratch_ : out;
    switch (encoding_) {
    case TextEncoding::Auto:
    case TextEncoding::Utf8:
        if (pendingUtf8_.empty()) {
            const std::size_t valid = validUtf8Prefix(bytesOf(text), text.size());
            put(text.substr(0, valid), out, widened);
            offset_ += valid;
            text.remove_prefix(valid);
        }
        if (!text.empty()) decodeUtf8(text, decoded);
        break;
    case TextEncoding::Windows1252: {
        const unsigned char* p = bytesOf(text);
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t run = asciiPrefixLength(p + i, text.size() - i);
            decoded.append(text.substr(i, run));
            i += run;
            if (i < text.size()) AppendUtf8(decoded, cp1252CodePoint(p[i++]));
        }
        break;
    }
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian:
        decodeUtf16(text, decoded);
        break;
    }
    flushScratch(out, widened);
    offset_ += text.size();
    if (nulOffset_) Finish(out, widened);
    return !ended_;
}

void TextDecoder::Finish(std::string& out, std::vector<std::int64_t>* widened) {
    if (ended_) return;
    std::string& decoded = crLfBreaks_ ? scratch_ : out;
    // Each byte of a UTF-8 sequence cut short is not UTF-8.
    if (!pendingUtf8_.empty()) replaced(pendingAt_);
    for (std::size_t k = 0; k < pendingUtf8_.size(); ++k) AppendUtf8(decoded, kReplacement);
    pendingUtf8_.clear();
    if (pendingHigh_ != 0) AppendUtf8(decoded, kReplacement);
    if (oddByte_ >= 0) AppendUtf8(decoded, kReplacement);
    pendingHigh_ = 0;
    oddByte_ = -1;
    flushScratch(out, widened);
    if (crLfBreaks_) lineBreaks_.Finish(out, widened);
    ended_ = true;
}

void TextDecoder::replaced(std::uint64_t at) {
    if (!firstReplaced_) firstReplaced_ = at;
}

void TextDecoder::put(std::string_view text, std::string& out,
                      std::vector<std::int64_t>* widened) {
    if (crLfBreaks_) {
        lineBreaks_.Put(text, out, widened);
    } else {
        out.append(text);
    }
}

void TextDecoder::flushScratch(std::string& out, std::vector<std::int64_t>* widened) {
    if (!crLfBreaks_) return;  // decoded into out already
    lineBreaks_.Put(scratch_, out, widened);
    scratch_.clear();
}

// UTF-8 that is not all well-formed: each byte that begins no well-formed sequence becomes
// U+FFFD. A sequence the stretch cuts short waits for the next stretch (offset_ is that of
// bytes[0]).
void TextDecoder::decodeUtf8(std::string_view bytes, std::string& decoded) {
    // Decodes the sequences of p[0, n) that start before limit (at offset base); returns where
    // it stopped: at or past limit, or at a sequence the n bytes cut short.
    auto run = [this, &decoded](const unsigned char* p, std::size_t n, std::size_t limit,
                                std::uint64_t base) {
        std::size_t i = 0;
        while (i < limit) {
            const std::size_t ascii = asciiPrefixLength(p + i, limit - i);
            decoded.append(reinterpret_cast<const char*>(p + i), ascii);
            i += ascii;
            if (i >= limit) break;
            const int length = Utf8SequenceStart(p + i, n - i);
            if (length == Utf8NeedsMore) break;
            if (length > 0) {
                const auto whole = static_cast<std::size_t>(length);
                decoded.append(reinterpret_cast<const char*>(p + i), whole);
                i += whole;
            } else {
                replaced(base + i);
                AppendUtf8(decoded, kReplacement);
                ++i;
            }
        }
        return i;
    };
    const unsigned char* p = bytesOf(bytes);
    std::size_t i = 0;
    if (!pendingUtf8_.empty()) {
        // The begun sequence with the next few bytes: enough to finish or break it.
        std::string joined = pendingUtf8_;
        joined.append(bytes.substr(0, 3));
        const std::size_t stop =
            run(bytesOf(joined), joined.size(), pendingUtf8_.size(), pendingAt_);
        if (stop < pendingUtf8_.size()) {
            // Still cut short: all of bytes joins the wait.
            pendingUtf8_ = joined.substr(stop);
            pendingAt_ += stop;
            return;
        }
        i = stop - pendingUtf8_.size();
        pendingUtf8_.clear();
    }
    const std::size_t stop = i + run(p + i, bytes.size() - i, bytes.size() - i, offset_ + i);
    if (stop < bytes.size()) {
        pendingUtf8_.assign(bytes.substr(stop));
        pendingAt_ = offset_ + stop;
    }
}

// UTF-16 code units up to the first NUL unit. An unpaired surrogate becomes U+FFFD; a byte or
// a high surrogate at the end of the stretch waits for the next one.
void TextDecoder::decodeUtf16(std::string_view bytes, std::string& decoded) {
    const bool big = encoding_ == TextEncoding::Utf16BigEndian;
    auto unitFrom = [big](unsigned first, unsigned second) -> char32_t {
        return big ? (first << 8) | second : (second << 8) | first;
    };
    const unsigned char* p = bytesOf(bytes);
    std::size_t i = 0;
    while (!nulOffset_ && i < bytes.size()) {
        char32_t unit;
        std::uint64_t at = offset_ + i;
        if (oddByte_ >= 0) {
            unit = unitFrom(static_cast<unsigned>(oddByte_), p[i]);
            oddByte_ = -1;
            at -= 1;
            i += 1;
        } else if (i + 1 < bytes.size()) {
            unit = unitFrom(p[i], p[i + 1]);
            i += 2;
        } else {
            oddByte_ = p[i];
            break;
        }
        takeUnit(unit, at, decoded);
    }
}

void TextDecoder::takeUnit(char32_t unit, std::uint64_t at, std::string& decoded) {
    if (pendingHigh_ != 0) {
        const char32_t high = std::exchange(pendingHigh_, 0);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(decoded, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        AppendUtf8(decoded, kReplacement);
    }
    if (unit == 0) {
        nulOffset_ = at;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHigh_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        AppendUtf8(decoded, kReplacement);
    } else {
        AppendUtf8(decoded, unit);
    }
}

// ---- whole inputs

namespace {

// The encoding an input is read in and the bytes of its mark to drop.
struct Reading {
    TextEncoding encoding;
    std::size_t skip;
    bool knownValid;  // UTF-8 chosen because the text is valid: nothing to replace
};

Reading readingOf(std::string_view bytes, TextEncoding asked) {
    const ByteOrderMark mark = ByteOrderMarkOf(bytes);
    if (asked != TextEncoding::Auto) {
        return {asked, mark.encoding == asked ? mark.length : 0, false};
    }
    if (mark.encoding == TextEncoding::Utf16LittleEndian ||
        mark.encoding == TextEncoding::Utf16BigEndian) {
        return {mark.encoding, mark.length, false};
    }
    // What follows the first NUL is not text and does not choose the encoding.
    const std::string_view body = bytes.substr(mark.length);
    const bool valid = Utf8VerdictOf(body.substr(0, nulPosition(body))) != Utf8Verdict::Invalid;
    return {valid ? TextEncoding::Utf8 : TextEncoding::Windows1252, mark.length, valid};
}

DecodedText decodeAs(std::string_view bytes, const Reading& reading, DecodeOptions options) {
    DecodedText result;
    result.inputBytes = bytes.size();
    result.encoding = reading.encoding;
    std::vector<std::int64_t>* widened = options.crLfBreaks ? &result.widenedBreaks : nullptr;
    TextDecoder decoder(reading.encoding, options.crLfBreaks, reading.skip);
    decoder.Feed(bytes.substr(reading.skip), result.text, widened);
    decoder.Finish(result.text, widened);
    result.nulOffset = decoder.NulOffset();
    result.firstReplaced = decoder.FirstReplaced();
    return result;
}

}  // namespace

TextReading ChooseReading(std::string_view bytes, TextEncoding asked) {
    const Reading reading = readingOf(bytes, asked);
    return {reading.encoding, reading.skip};
}

DecodedText DecodeText(std::string_view bytes, DecodeOptions options) {
    return decodeAs(bytes, readingOf(bytes, options.encoding), options);
}

DecodedText DecodeText(std::string&& bytes, DecodeOptions options) {
    const Reading reading = readingOf(bytes, options.encoding);
    const std::string_view body = std::string_view(bytes).substr(reading.skip);
    const std::size_t end = nulPosition(body);
    const std::string_view text = body.substr(0, end);
    const bool asItStands =
        reading.encoding == TextEncoding::Utf8 &&
        (reading.knownValid || validUtf8Prefix(bytesOf(text), text.size()) == text.size()) &&
        (!options.crLfBreaks || CountLoneLineBreaks(text) == 0);
    if (!asItStands) return decodeAs(bytes, reading, options);
    DecodedText result;
    result.inputBytes = bytes.size();
    result.encoding = TextEncoding::Utf8;
    if (end < body.size()) result.nulOffset = reading.skip + end;
    bytes.resize(reading.skip + end);
    bytes.erase(0, reading.skip);
    result.text = std::move(bytes);
    return result;
}

std::optional<std::size_t> FindTextEnd(std::string_view bytes, std::size_t from) {
    const ByteOrderMark mark = ByteOrderMarkOf(bytes);
    if (mark.encoding == TextEncoding::Utf16LittleEndian ||
        mark.encoding == TextEncoding::Utf16BigEndian) {
        // Units start at even offsets; one that the last search could not finish starts below.
        for (std::size_t i = std::max<std::size_t>(2, from & ~std::size_t{1}); i + 1 < bytes.size();
             i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
        }
        return std::nullopt;
    }
    if (from >= bytes.size()) return std::nullopt;
    const std::size_t nul = from + nulPosition(bytes.substr(from));
    if (nul == bytes.size()) return std::nullopt;
    return nul;
}

std::string DecodeTextBytes(std::string_view bytes) { return DecodeText(bytes).text; }

}  // namespace clausemill

#include "parsing/word_scanner.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "parsing/byte_masks.h"
#include "parsing/char_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define CLAUSEMILL_SCAN_SSE2 1
#endif

namespace clausemill {

namespace {

// What the delimiter loop has to tell apart, one lookup per byte. Built from WordChars and
// SentenceEnders, so it cannot drift from them.
enum class RunClass : std::uint8_t {
    Other,           // a delimiter byte with no further meaning (space, comma, 0xC3, ...)
    Word,            // ends the run
    SentenceEnd,     // '.', '!', '?'
    CarriageReturn,  // left out of Delims; may start a ParagraphBreak
    LineFeed,        // left out of Delims
};

constexpr std::array<RunClass, 256> makeRunClasses() {
    std::array<RunClass, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (WordChars[b]) {
            table[b] = RunClass::Word;
        } else if (SentenceEnders[b]) {
            table[b] = RunClass::SentenceEnd;
        }
    }
    table['\r'] = RunClass::CarriageReturn;
    table['\n'] = RunClass::LineFeed;
    return table;
}

constexpr std::array<RunClass, 256> kRunClassOf = makeRunClasses();

RunClass runClassOf(char c) { return kRunClassOf[static_cast<unsigned char>(c)]; }

// Sets out to the bytes [from, to), reusing its buffer.
void assignBytes(std::string& out, const char* from, const char* to) {
    out.clear();
    out.append(from, static_cast<std::size_t>(to - from));
}

// Sets out to the n <= 16 bytes at from, where 16 bytes may be read. Where the library offers
// resize_and_overwrite this is one fixed 16-byte move, with no call into the string's
// out-of-line code: per word that halves the scanner's cost.
void assignShort(std::string& out, const char* from, unsigned n) {
#ifdef __cpp_lib_string_resize_and_overwrite
    out.resize_and_overwrite(16, [from, n](char* buffer, std::size_t) noexcept {
        std::memcpy(buffer, from, 16);
        return n;
    });
#else
    out.assign(from, n);
#endif
}

#ifdef CLAUSEMILL_SCAN_SSE2
using byte_masks::Classify16;

// Sets out to the n <= 16 bytes at from without their CR and LF bytes.
void assignShortWithoutLineBreaks(std::string& out, const char* from, unsigned n) {
    char kept[16] = {};
    unsigned count = 0;
    for (unsigned i = 0; i < n; ++i) {
        kept[count] = from[i];
        count += from[i] != '\r' && from[i] != '\n';
    }
    assignShort(out, kept, count);
}

// GetNextWord for a word and run that both end inside the 16 bytes at wordStart, which must
// lie before end: sets Word, Delims and the flags (cleared by the caller) and returns the byte
// after the run. Returns nullptr, having changed nothing, when either reaches past the window.
const char* scanWindow(const char* wordStart, const char* end, std::string& Word,
                       std::string& Delims, bool& EOS, bool& EOP) {
    const byte_masks::Masks16 window = Classify16(wordStart);
    const unsigned laterWords = window.word & (window.word + 1);  // clears the word's own bits
    if (laterWords == 0) return nullptr;
    const auto wordLength = static_cast<unsigned>(__builtin_ctz(~window.word));
    const auto nextWord = static_cast<unsigned>(__builtin_ctz(laterWords));
    const unsigned runBits = ((1u << nextWord) - 1) & ~((1u << wordLength) - 1);
    const char* const runStart = wordStart + wordLength;

    assignShort(Word, wordStart, wordLength);
    if (((window.cr | window.lf) & runBits) != 0) {
        assignShortWithoutLineBreaks(Delims, runStart, nextWord - wordLength);
    } else if (end - runStart >= 16) {
        assignShort(Delims, runStart, nextWord - wordLength);
    } else {  // the 16-byte move would read past the text
        assignBytes(Delims, runStart, wordStart + nextWord);
    }
    const unsigned enders = window.ender & runBits;
    if (enders != 0) {
        EOS = true;
        // Bit i: a ParagraphBreak starts at byte i. Its four bytes are delimiters, so one that
        // starts inside the run lies wholly in it; it counts from the first sentence ender on.
        const unsigned breaks = window.cr & (window.lf >> 1) & (window.cr >> 2) & (window.lf >> 3);
        const unsigned fromFirstEnder = ~((1u << __builtin_ctz(enders)) - 1);
        EOP = (breaks & fromFirstEnder & runBits) != 0;
    }
    return wordStart + nextWord;
}
#endif


// Whether the four bytes from at are a ParagraphBreak. The caller has seen *at == '\r'.
bool startsParagraphBreak(const char* at, const char* end) {
    return end - at >= 4 && std::memcmp(at, ParagraphBreak.data(), 4) == 0;
}

// Returns the first word byte at or after from (end if none).
const char* skipDelimiterBytes(const char* from, const char* end) {
    while (from < end && !isWordByte(*from)) ++from;
    return from;
}

// Returns the first byte at or after from that is not a word byte (end if none).
const char* skipWordBytes(const char* from, const char* end) {
    while (from < end && isWordByte(*from)) ++from;
    return from;
}

// Sets out to the bytes [from, to) with every CR and LF left out, appending the spans
// between line breaks rather than byte by byte.
void assignWithoutLineBreaks(const char* from, const char* to, std::string& out) {
    out.clear();
    while (from < to) {
        const char* spanEnd = from;
        while (spanEnd < to && *spanEnd != '\r' && *spanEnd != '\n') ++spanEnd;
        out.append(from, static_cast<std::size_t>(spanEnd - from));
        from = spanEnd;
        while (from < to && (*from == '\r' || *from == '\n')) ++from;
    }
}

// The delimiter loop: returns the end of the run starting at runStart (the next word byte, or
// end), sets Delims to the run without CR and LF, and sets (never clears) the two flags.
// Plain bytes cost one lookup and one well-predicted branch; only sentence enders and line
// breaks go through the switch.
const char* scanRun(const char* runStart, const char* end, std::string& Delims,
                    bool& endsSentence, bool& endsParagraph) {
    bool hasLineBreak = false;
    const char* at = runStart;
    for (; at < end; ++at) {
        const RunClass cls = runClassOf(*at);
        if (cls == RunClass::Other) continue;
        if (cls == RunClass::Word) break;
        switch (cls) {
        case RunClass::SentenceEnd:
            endsSentence = true;
            break;
        case RunClass::CarriageReturn:
            hasLineBreak = true;
            // A ParagraphBreak counts only at or after the run's first sentence ender.
            if (endsSentence && startsParagraphBreak(at, end)) endsParagraph = true;
            break;
        default:  // LineFeed
            hasLineBreak = true;
            break;
        }
    }
    if (hasLineBreak) {
        assignWithoutLineBreaks(runStart, at, Delims);
    } else {
        assignBytes(Delims, runStart, at);
    }
    return at;
}

// GetNextWord's last step: scans the run from runStart, sets Delims and the flags (cleared by
// the caller) and leaves P after the run. Always returns true, for the caller to return.
bool finishWithRun(const char* text, const char* runStart, const char* end, std::int32_t& P,
                   std::string& Delims, bool& EOS, bool& EOP) {
    bool endsSentence = false;
    bool endsParagraph = false;
    const char* const runEnd = scanRun(runStart, end, Delims, endsSentence, endsParagraph);
    EOS = endsSentence;
    EOP = endsParagraph;
    P = static_cast<std::int32_t>(runEnd - text) + 1;
    return true;
}

}  // namespace

void ScanDelimiters(std::string_view S, std::int32_t& P, std::string& Delims, bool& EOS,
                    bool& EOP) {
    assert(P >= 1);
    const char* const text = S.data();
    // Locals, not the references: the text is char, which may alias the flags, and writing
    // through them would force a store per byte.
    bool endsSentence = EOS;
    bool endsParagraph = EOP;
    const char* const runEnd =
        scanRun(text + (P - 1), text + S.size(), Delims, endsSentence, endsParagraph);
    EOS = endsSentence;
    EOP = endsParagraph;
    P = static_cast<std::int32_t>(runEnd - text) + 1;
}

bool GetNextWord(std::string_view S, std::int32_t& P, std::string& Word, std::string& Delims,
                 bool& EOS, bool& EOP) {
    assert(P >= 1);
    EOS = false;
    EOP = false;
    const auto length = static_cast<std::int32_t>(S.size());
    if (P > length) return false;
    const char* const text = S.data();
    const char* const end = text + length;

#ifdef CLAUSEMILL_SCAN_SSE2
    // Nearly every word and its run fit in 16 bytes: settle those from one window, without a
    // branch per byte. Every call but a text's first starts on a word byte.
    if (length - P >= 15 && isWordByte(text[P - 1])) {
        if (const char* const runEnd = scanWindow(text + (P - 1), end, Word, Delims, EOS, EOP)) {
            P = static_cast<std::int32_t>(runEnd - text) + 1;
            return true;
        }
    }
#endif
    // Only delimiters before the text's first word are ever skipped here: every later call
    // starts on a word byte, because the previous run ended at one.
    const char* const wordStart = skipDelimiterBytes(text + (P - 1), end);
    if (wordStart == end) {
        P = length + 1;
        return false;
    }
    const char* const wordEnd = skipWordBytes(wordStart, end);
    assignBytes(Word, wordStart, wordEnd);

    return finishWithRun(text, wordEnd, end, P, Delims, EOS, EOP);
}

}  // namespace clausemill

// Text-file decoding over arbitrary bytes, against a decoder of its own written from the rules
// (byte-order marks, UTF-16 with its surrogates, strict UTF-8, Windows-1252): the result is
// that decoder's, valid UTF-8 without NUL; its line breaks become CR LF only; a file gives the
// same text as its bytes, is read only up to its text's end, and a load with a limit or for a
// pane of limited capacity takes exactly the texts that fit; and read as it comes (the decoder
// fed in stretches, a stream of the file, the file in pieces) it is the same text again.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/file_pieces.h"
#include "parsing/text_file.h"
#include "parsing/text_stream.h"

namespace clausemill::fuzz {
namespace {

// Strict UTF-8, written apart from the decoder's own check, decoded to code points: shortest
// forms only, no surrogates, nothing above U+10FFFF; false when text is not strict UTF-8.
bool utf8CodePoints(std::string_view text, std::u32string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out += cp;
        i += length;
    }
    return true;
}

std::string utf8Of(std::u32string_view codePoints) {
    std::string out;
    for (char32_t cp : codePoints) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Windows-1252 from its code chart: the bytes of 0x80 to 0x9F that the chart assigns; the
// five it leaves free, and every other byte, stand for the code point of their own value.
char32_t windows1252(unsigned char b) {
    struct Assigned {
        unsigned char byte;
        char32_t cp;
    };
    static constexpr Assigned kChart[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
        {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160},
        {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019},
        {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
        {0x9E, 0x017E}, {0x9F, 0x0178}};
    for (const Assigned& a : kChart) {
        if (a.byte == b) return a.cp;
    }
    return b;
}

bool utf16BomAt(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// A file's text by the rules: UTF-16 after its byte-order mark, up to a NUL unit, a pair of
// surrogates one character, any other surrogate and an odd last byte U+FFFD each; otherwise,
// after a UTF-8 byte-order mark and up to the first NUL, the bytes as UTF-8 when they are
// strict UTF-8, else one Windows-1252 character per byte.
std::string modelDecode(std::string_view bytes) {
    std::u32string text;
    if (utf16BomAt(bytes)) {
        const bool big = bytes[0] == '\xFE';
        auto unit = [&](std::size_t k) -> char32_t {
            const auto a = static_cast<unsigned char>(bytes[2 + 2 * k]);
            const auto b = static_cast<unsigned char>(bytes[3 + 2 * k]);
            return big ? char32_t(a) << 8 | b : char32_t(b) << 8 | a;
        };
        const std::size_t units = (bytes.size() - 2) / 2;
        std::size_t k = 0;
        for (; k < units && unit(k) != 0; ++k) {
            const char32_t u = unit(k);
            const bool high = u >= 0xD800 && u <= 0xDBFF;
            const bool low = u >= 0xDC00 && u <= 0xDFFF;
            if (high && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
                text += 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
                ++k;
            } else if (high || low) {
                text += 0xFFFD;
            } else {
                text += u;
            }
        }
        if (k == units && bytes.size() % 2 != 0) text += 0xFFFD;
        return utf8Of(text);
    }
    std::string_view body = bytes;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    body = body.substr(0, body.find('\0'));
    if (!utf8CodePoints(body, text)) {
        text.clear();
        for (char c : body) text += windows1252(static_cast<unsigned char>(c));
    }
    return utf8Of(text);
}

// How many bytes from the file's start must be read to see all of its text: up to and with
// its first NUL byte (in UTF-16 with a byte-order mark, its first NUL unit), else all of it.
std::size_t textExtent(std::string_view bytes) {
    if (utf16BomAt(bytes)) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i + 2;
        }
        return bytes.size();
    }
    const std::size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes.size() : nul + 1;
}

bool onlyCrLfBreaks(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

// The line breaks as the input pane keeps them, byte by byte: CR LF, a lone CR and a lone LF
// each become CR LF.
std::string crLfBreaks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// One file per fuzzing process, rewritten for every input.
const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("clausemill-fuzz-" + std::to_string(::getpid()) + ".txt");
    static const bool removeAtExit = [] {
        std::atexit([] { std::filesystem::remove(path); });
        return true;
    }();
    (void)removeAtExit;
    return path;
}

}  // namespace
}  // namespace clausemill::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    using fuzz::check;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const std::string text = DecodeTextBytes(bytes);
    std::u32string codePoints;
    check(fuzz::utf8CodePoints(text, codePoints), "decoded text is not valid UTF-8");
    check(text.find('\0') == std::string::npos, "decoded text holds a NUL");

    const std::string pane = NormalizeLineBreaks(text);
    check(fuzz::onlyCrLfBreaks(pane), "a line break other than CR LF");
    check(pane == fuzz::crLfBreaks(text), "line breaks not written one CR LF each");
    check(NormalizeLineBreaks(pane) == pane, "CR LF text changed by a second pass");
    check(fuzz::utf8CodePoints(pane, codePoints), "text with CR LF breaks is not valid UTF-8");

    check(text == fuzz::modelDecode(bytes), "decoded text differs from the model's decoding");

    // Read from a file, also with a limit and for a pane of limited capacity: the same text
    // when it fits, nullopt when it does not, whatever part of the file that needed reading.
    // The limits are set near where it begins to fit (by the last byte), or by the first byte.
    {
        const std::filesystem::path& file = fuzz::scratchFile();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(ReadInputTextFile(file) == pane, "the file's text differs from its bytes' decoding");
        check(ReadTextFile(file) == text, "the file's text differs from its bytes' decoding");
        const int offset = size == 0 ? 0 : static_cast<std::int8_t>(data[size - 1]);
        auto near = [offset](std::size_t from) {
            return offset < 0 && from < static_cast<std::size_t>(-offset)
                       ? 0
                       : from + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset));
        };
        const std::size_t limit = near(fuzz::textExtent(bytes));
        const std::optional<std::string> limited = ReadTextFile(file, limit);
        if (fuzz::textExtent(bytes) <= limit) {
            check(limited == text, "a text within the limit was refused or changed");
        } else {
            check(!limited, "a text over the limit was taken");
        }
        const std::size_t byFirstByte = size == 0 ? 0 : std::size_t{data[0]} * 4;
        for (const std::size_t capacity : {byFirstByte, near(pane.size())}) {
            const std::optional<std::string> within = ReadInputTextFile(file, capacity);
            if (pane.size() <= capacity) {
                check(within == pane, "a text within the capacity was refused or changed");
            } else {
                check(!within, "a text over the capacity was taken");
            }
        }
    }

    // As it comes: the decoder fed in stretches (their length set by the first byte), a stream
    // of the file's descriptor whose look-ahead holds it all, and the file in pieces (of a
    // size set by the last byte) decoded in the encoding their verdicts settle, all give the
    // whole input's text and widened line breaks, in auto and in UTF-8 chosen.
    const DecodedText whole = DecodeText(bytes, {TextEncoding::Auto, true});
    check(whole.text == pane, "the decoder's CR LF text differs from NormalizeLineBreaks");
    for (const TextEncoding encoding : {TextEncoding::Auto, TextEncoding::Utf8}) {
        const DecodedText expected = DecodeText(bytes, {encoding, true});
        const TextReading reading = ChooseReading(bytes, encoding);
        TextDecoder decoder(reading.encoding, true, reading.markLength);
        std::string streamed;
        std::vector<std::int64_t> widened;
        const std::size_t stretch = size == 0 ? 1 : 1 + data[0] % 61;
        for (std::size_t at = reading.markLength; at < size; at += stretch) {
            decoder.Feed(bytes.substr(at, stretch), streamed, &widened);
        }
        decoder.Finish(streamed, &widened);
        check(streamed == expected.text && widened == expected.widenedBreaks,
              "the decoder fed in stretches differs from the whole decoding");
        check(decoder.NulOffset() == expected.nulOffset, "the text's end differs in stretches");
        check(encoding == TextEncoding::Auto || decoder.FirstReplaced() == expected.firstReplaced,
              "the first byte read as U+FFFD differs in stretches");
    }
    {
        const int fd = ::open(fuzz::scratchFile().c_str(), O_RDONLY | O_CLOEXEC);
        check(fd >= 0, "cannot open the scratch file");
        const auto stream = TextStream::OpenDescriptor(
            fd, "scratch", {.lookAheadBytes = size + 1, .blockBytes = 1 + size % 97});
        std::string streamed;
        std::vector<std::int64_t> widened;
        while (stream->Read(streamed, widened)) {
        }
        check(streamed == whole.text && widened == whole.widenedBreaks,
              "the stream of the file differs from the whole decoding");
        const TextEncoding mark = ByteOrderMarkOf(bytes).encoding;
        if (mark != TextEncoding::Utf16LittleEndian && mark != TextEncoding::Utf16BigEndian) {
            std::array<bool, 256> cuts{};
            cuts['\r'] = cuts['\n'] = cuts[' '] = cuts[','] = true;
            const std::size_t pieceBytes = size == 0 ? 1 : 1 + data[size - 1] % 64;
            const FilePieces pieces(fd, 0, size, ByteOrderMarkOf(bytes).length, cuts, pieceBytes,
                                    std::size_t{1} << 20, "scratch");
            std::vector<FilePieces::Piece> read;
            std::vector<std::string> buffers(pieces.Count());
            bool utf8 = true;
            for (std::size_t k = 0; k < pieces.Count(); ++k) {
                read.push_back(pieces.Read(k, buffers[k]));
                utf8 = utf8 && read.back().verdict != Utf8Verdict::Invalid;
                if (read.back().endsText) break;
            }
            std::string joined, scratch;
            std::vector<std::int64_t> joinedBreaks, pieceBreaks;
            std::optional<std::uint64_t> replaced;
            std::uint64_t expectedFrom = ByteOrderMarkOf(bytes).length;
            for (const FilePieces::Piece& piece : read) {
                if (piece.from == piece.to && &piece != &read.front()) continue;
                check(piece.from == expectedFrom, "the pieces leave a gap or overlap");
                expectedFrom = piece.to;
                const std::string_view decoded = FilePieces::Decode(
                    piece, utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252, scratch,
                    pieceBreaks, replaced);
                for (const std::int64_t at : pieceBreaks) {
                    joinedBreaks.push_back(static_cast<std::int64_t>(joined.size()) + at);
                }
                joined += decoded;
            }
            check(joined == whole.text && joinedBreaks == whole.widenedBreaks,
                  "the file in pieces differs from the whole decoding");
        }
        ::close(fd);
    }

    // An abbreviation file decodes the same way: its entries never hold a line break or NUL.
    AbbreviationList list;
    list.AssignLines(text);
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        check(list[i].find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
              "an entry holds a line break or NUL");
    }
    return 0;
}

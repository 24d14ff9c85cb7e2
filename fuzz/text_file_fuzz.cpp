// Text-file decoding over arbitrary bytes: the result is always valid UTF-8 without NUL, its
// line breaks become CR LF only, valid UTF-8 comes back as it was (but for its BOM and line
// breaks), the single-byte fallback loses no byte, and a load for a pane of limited capacity
// takes exactly the texts that fit.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"

namespace clausemill::fuzz {
namespace {

// Strict UTF-8, written apart from the decoder's own check: shortest forms only, no
// surrogates, nothing above U+10FFFF. Counts the code points into count.
bool validUtf8(std::string_view text, std::size_t& count) {
    count = 0;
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
        i += length;
        ++count;
    }
    return true;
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
    std::size_t codePoints = 0;
    check(fuzz::validUtf8(text, codePoints), "decoded text is not valid UTF-8");
    check(text.find('\0') == std::string::npos, "decoded text holds a NUL");

    const std::string pane = NormalizeLineBreaks(text);
    check(fuzz::onlyCrLfBreaks(pane), "a line break other than CR LF");
    check(pane == fuzz::crLfBreaks(text), "line breaks not written one CR LF each");
    check(NormalizeLineBreaks(pane) == pane, "CR LF text changed by a second pass");
    std::size_t paneCodePoints = 0;
    check(fuzz::validUtf8(pane, paneCodePoints), "text with CR LF breaks is not valid UTF-8");

    std::string_view body = bytes;
    const bool utf16 = body.starts_with("\xFF\xFE") || body.starts_with("\xFE\xFF");
    if (!utf16) {
        if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
        body = body.substr(0, body.find('\0'));
        std::size_t bodyCodePoints = 0;
        if (fuzz::validUtf8(body, bodyCodePoints)) {
            check(text == body, "valid UTF-8 did not come back unchanged");
        } else {
            check(codePoints == body.size(), "the single-byte fallback lost or added a character");
        }
    }

    // Read from a file, also for a pane of limited capacity (the first byte sets how small):
    // the same text when it fits, nullopt when it does not, whatever part of the file that
    // needed reading.
    {
        const std::filesystem::path& file = fuzz::scratchFile();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(ReadInputTextFile(file) == pane, "the file's text differs from its bytes' decoding");
        const std::size_t capacity = size == 0 ? 0 : std::size_t{data[0]} * 4;
        const std::optional<std::string> within = ReadInputTextFile(file, capacity);
        if (pane.size() <= capacity) {
            check(within == pane, "a text within the capacity was refused or changed");
        } else {
            check(!within, "a text over the capacity was taken");
        }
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

#pragma once
// clausemill-report --suggest-abbreviations and --compare: the analyses that tune the
// abbreviation list, over a text read whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {

class AbbreviationList;
class TextStream;
struct FileToRead;

/// A text read to its end: with CR LF line breaks, as a parse reads it, and the offsets of
/// the CR LF pairs in it that stand for a lone LF or CR of the input.
struct WholeText {
    std::string text;
    std::vector<std::int64_t> widenedBreaks;
};

/// Reads stream to its end; expectedBytes, when known (a regular file's size), spares the text
/// being copied as it grows.
WholeText ReadWholeText(TextStream& stream, std::size_t expectedBytes = 0);
/// The same for a regular file, read as the report reads one (the whole file's encoding rule;
/// std::runtime_error naming it when it changed while read).
WholeText ReadWholeText(const FileToRead& file, std::string_view name);

/// What --suggest-abbreviations writes for text.
std::string SuggestionsOutput(std::string_view text, const AbbreviationList& abbreviations,
                              std::int64_t minCount);

/// The same for the text stream gives, tallied piece by piece while the rest is read when
/// expectedBytes (a regular file's size) is known.
std::string SuggestionsOutput(TextStream& stream, std::size_t expectedBytes,
                              const AbbreviationList& abbreviations, std::int64_t minCount);

/// The same for a regular file, read as ReadWholeText reads it.
std::string SuggestionsOutput(const FileToRead& file, std::string_view name,
                              const AbbreviationList& abbreviations, std::int64_t minCount);

/// An input of --compare as it is read: a regular file or else a stream, its size when known
/// (else 0), and its name for messages.
struct ComparedInput {
    TextStream* stream = nullptr;
    const FileToRead* file = nullptr;
    std::size_t bytes = 0;
    std::string_view name;
};

/// What --compare writes for the text against the gold, both read side by side and compared
/// piece by piece while the rest is read.
std::string ComparisonOutput(const ComparedInput& text, const ComparedInput& gold,
                             const AbbreviationList& abbreviations);

/// What --compare writes for text against gold. Throws std::runtime_error naming both inputs
/// when gold is not the same text once white space is left out.
std::string ComparisonOutput(const WholeText& text, std::string_view gold,
                             const AbbreviationList& abbreviations, std::string_view textName,
                             std::string_view goldName);

}  // namespace clausemill

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {

/// The built-in abbreviations, in the order they are appended when no abbreviation file is
/// found. Every entry ends in a period.
inline constexpr std::array<std::string_view, 27> DefaultAbbreviations = {
    "Mr.",  "Mrs.", "vs.",  "e.g.", "eg.",  "A.D.", "B.A.", "B.S.", "Dec.",
    "Dr.",  "Feb.", "fl.",  "gal.", "i.e.", "Jr.",  "Jan.", "M.D.", "mt.",
    "Nov.", "Oct.", "pop.", "Sept.", "U.S.", "Sr.", "lat.", "Ltd.", "etc."};

/// The order of the abbreviation list, used by both Sort and Find: negative, zero or positive
/// as A sorts before, equal to or after B. Fixed and locale-independent: ASCII letters compare
/// without case; punctuation < digits < letters < bytes of 128 and above (by value); a text
/// sorts before every longer text that begins with it.
int CompareAbbreviations(std::string_view A, std::string_view B);

/// The most bytes of text an abbreviation file may hold: 16 MiB, a hundred times a generous
/// real list. It bounds what a load can cost: a file of empty lines makes an entry per byte,
/// about 45 bytes of memory each with the index.
inline constexpr std::size_t AbbreviationFileLimit = std::size_t{16} << 20;

/// An ordered list of abbreviation texts. Entries are kept exactly as appended (duplicates and
/// empty entries included); the list is ordered only by an explicit Sort.
class AbbreviationList {
public:
    void Append(std::string entry);

    /// Replaces all entries with the lines of the file: CR, LF and CR LF end a line (LF CR is
    /// two line ends), a NUL ends the text, and a line end at the very end adds no empty entry.
    /// The bytes are decoded as every text file is (see text_file.h), and only those before
    /// the text's end are read. Throws FileOpenError and leaves the entries unchanged when the
    /// file cannot be read or its text is longer than AbbreviationFileLimit bytes of the file
    /// (then with a reason()).
    void LoadFromFile(const std::filesystem::path& path);

    /// Replaces all entries with the lines of an already decoded text, by the rules above.
    void AssignLines(std::string_view text);

    /// Puts the entries in CompareAbbreviations order with an unstable quick sort whose pivot is
    /// tracked by index. The order it leaves among equal entries shows (in which of them Find
    /// and the resolver name; 'Etc.', 'etc.' end as 'etc.', 'Etc.'), so keep the steps as they
    /// are. The depth of the sort stays below log2(Count()) for every order of the entries; its
    /// time may still grow with the square of Count() on a crafted order. Also builds the index
    /// that FirstEntryBeginning searches, when there is the memory for it.
    void Sort();

    /// Binary search for key. Returns whether an equal entry exists; index is then that entry's
    /// position, otherwise the insertion point (the number of entries sorting before key).
    /// Meaningful only on a sorted list.
    bool Find(std::string_view key, std::int32_t& index) const;

    /// Whether the list is sorted, unchanged since and indexed: Sort has run after the last
    /// Append, AssignLines, LoadFromFile or Clear, and found the memory for its index. Only
    /// then can FirstEntryBeginning answer.
    bool IsIndexed() const { return indexed_; }

    /// The smallest index of an entry that text begins with, byte for byte (case-sensitively),
    /// among the entries longer than shorter bytes; -1 when there is none. Needs IsIndexed().
    /// Looks at no more than about (longest entry) x log2(Count()) bytes of entries, however
    /// many entries share the text's first letters.
    std::int32_t FirstEntryBeginning(std::string_view text, std::size_t shorter) const;

    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    const std::string& operator[](std::int32_t index) const { return entries_[index]; }

    void Clear() {
        entries_.clear();
        dropIndex();
    }

private:
    void quickSort(std::int32_t left, std::int32_t right);
    void buildIndex();
    void dropIndex();
    std::size_t shortestLength(std::size_t from, std::size_t to) const;

    std::vector<std::string> entries_;
    // The index behind FirstEntryBeginning, valid while indexed_: the entries' positions in
    // byte order (equal entries by position), and a tree of the shortest entry length over
    // every stretch of that order (leaves from byBytes_.size() on, as a heap without node 0).
    std::vector<std::int32_t> byBytes_;
    std::vector<std::uint32_t> shortest_;
    bool indexed_ = false;
};

/// DefaultAbbreviations appended in their order and sorted: the list a session without an
/// abbreviation file starts with.
AbbreviationList BuiltInAbbreviations();

/// The name of the abbreviation file a session starts with, looked up in the working directory.
inline constexpr std::string_view StartupAbbreviationFile = "Abbrev1.txt";

/// Fills list as a session starts: with the lines of StartupAbbreviationFile when that is a
/// regular file in the working directory, else with DefaultAbbreviations; then sorts it. When
/// the file is there but cannot be read, FileOpenError propagates and the list stays empty.
void LoadStartupAbbreviations(AbbreviationList& list);

}  // namespace clausemill

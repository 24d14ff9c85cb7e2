#pragma once
// The abbreviation list the window parses with, and where it came from. Besides the sorted
// list it keeps the entries in the order they were appended (the file's lines, or the
// built-in table's order): a file written in that order loads back to exactly this list,
// the order the sort leaves among entries that differ only in case included.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"

namespace clausemill {

class AbbreviationsInUse {
public:
    /// Where the entries came from, as the statistics name it.
    enum class Origin { BuiltIn, StartupFile, File, Edited };

    /// The built-in entries.
    AbbreviationsInUse();

    /// As a session starts: the lines of StartupAbbreviationFile when that is a regular file in
    /// the working directory, else the built-in entries. When the file is there but cannot be
    /// read, the list is left empty and unsorted and FileOpenError propagates.
    void LoadStartup();
    /// The lines of a file, replacing all entries; throws FileOpenError and changes nothing
    /// when the file cannot be read.
    void LoadFile(const std::filesystem::path& path);
    /// Entries in append order, from an editor; the source is what they were edited from.
    void Assign(std::vector<std::string> lines);

    /// The sorted list; shared, so a parse keeps the list it used without a copy.
    const std::shared_ptr<const AbbreviationList>& List() const { return list_; }
    /// The entries in the order they were appended.
    const std::vector<std::string>& Lines() const { return lines_; }
    Origin Source() const { return origin_; }
    /// The file of StartupFile and File; for Edited, the file the edit began from, if any.
    const std::filesystem::path& File() const { return file_; }
    /// The source as the statistics name it, as the command line does: "built-in",
    /// "Abbrev1.txt", the file's path; "edited" or "edited from PATH" for an edited list.
    std::string SourceName() const;

private:
    void take(AbbreviationList unsorted, Origin origin, std::filesystem::path file);

    std::shared_ptr<const AbbreviationList> list_;
    std::vector<std::string> lines_;
    Origin origin_ = Origin::BuiltIn;
    std::filesystem::path file_;
};

}  // namespace clausemill

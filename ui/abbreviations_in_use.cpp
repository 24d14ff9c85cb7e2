/*
 * Fills the list from the built-in table, a file or edited lines: an unsorted AbbreviationList is
 * built first, then take() copies its entries out in append order, sorts it and replaces list,
 * lines, origin and file together. Sorting happens before the list is published as a new shared
 * const object, so a holder of the previous list keeps it unchanged.
 */
#include "ui/abbreviations_in_use.h"

#include <system_error>

namespace clausemill {

namespace {

AbbreviationList builtInUnsorted() {
    AbbreviationList list;
    for (std::string_view entry : DefaultAbbreviations) list.Append(std::string(entry));
    return list;
}

}  // namespace

AbbreviationsInUse::AbbreviationsInUse() { take(builtInUnsorted(), Origin::BuiltIn, {}); }

// The same choice as LoadStartupAbbreviations, made here so the unsorted lines can be kept.
void AbbreviationsInUse::LoadStartup() {
    const std::filesystem::path file(StartupAbbreviationFile);
    std::error_code error;
    // With the error_code overload a failed status query gives false instead of throwing, so it
    // too ends in the built-in entries.
    if (!std::filesystem::is_regular_file(file, error)) {
        take(builtInUnsorted(), Origin::BuiltIn, {});
        return;
    }
    AbbreviationList unsorted;
    try {
        unsorted.LoadFromFile(file);
    } catch (...) {
        // Set before the rethrow, so a caller that catches the error finds an empty list
        // attributed to the startup file, not the earlier entries.
        list_ = std::make_shared<const AbbreviationList>();
        lines_.clear();
        origin_ = Origin::StartupFile;
        file_ = file;
        throw;
    }
    take(std::move(unsorted), Origin::StartupFile, file);
}

void AbbreviationsInUse::LoadFile(const std::filesystem::path& path) {
    AbbreviationList unsorted;
    unsorted.LoadFromFile(path);
    take(std::move(unsorted), Origin::File, path);
}

void AbbreviationsInUse::Assign(std::vector<std::string> lines) {
    AbbreviationList unsorted;
    for (const std::string& line : lines) unsorted.Append(line);
    // The file carries over, so a list edited twice still names the file it began from; after the
    // built-in entries it is empty and SourceName() gives just "edited".
    std::filesystem::path from = file_;
    take(std::move(unsorted), Origin::Edited, std::move(from));
}

std::string AbbreviationsInUse::SourceName() const {
    switch (origin_) {
    case Origin::BuiltIn: return "built-in";
    case Origin::StartupFile: return std::string(StartupAbbreviationFile);
    case Origin::File: return file_.string();
    case Origin::Edited: return file_.empty() ? "edited" : "edited from " + file_.string();
    }
    return {};
}

void AbbreviationsInUse::take(AbbreviationList unsorted, Origin origin,
                              std::filesystem::path file) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(unsorted.Count()));
    // Must run before Sort(), which loses the append order.
    for (std::int32_t i = 0; i < unsorted.Count(); ++i) lines.push_back(unsorted[i]);
    unsorted.Sort();
    list_ = std::make_shared<const AbbreviationList>(std::move(unsorted));
    lines_ = std::move(lines);
    origin_ = origin;
    file_ = std::move(file);
}

}  // namespace clausemill

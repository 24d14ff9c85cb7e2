#pragma once
// The module's abbreviation lists: the AbbreviationList type, and the list a call was given.

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/piece_cuts.h"
#include "parsing/record_scanner.h"

namespace clausemill::python {

namespace py = pybind11;

/// An abbreviation list as Python holds it: the entries in the order given (what a pickle
/// keeps, since sorting them again gives the very same order), the sorted list the parse
/// reads, and what every parse with it shares: the filter of entry starts, where a text may be
/// cut, whether an entry holds a line break.
struct Abbreviations {
    std::vector<std::string> given;
    AbbreviationList sorted;
    std::shared_ptr<const AbbreviationStarts> starts;
    std::shared_ptr<const PieceCuts> cuts;
    bool breaksLines = false;
    std::optional<std::string> source;  // "built-in", the file read, or none

    void assign(std::vector<std::string> entries);
};

/// The list a call was given: None for the built-in entries, an AbbreviationList, or any
/// iterable of str.
std::shared_ptr<Abbreviations> abbreviationsOf(const py::handle& value);

}  // namespace clausemill::python

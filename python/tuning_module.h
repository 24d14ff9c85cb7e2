#pragma once
// The calls of the Python package that tune the abbreviation list: suggestions from a text,
// and a score against a gold segmentation.

#include <pybind11/pybind11.h>

#include <functional>
#include <memory>

namespace clausemill {

class AbbreviationList;

/// The sorted list a call was given (None, an AbbreviationList or an iterable of str), as the
/// module's other calls read it.
using SortedListOf = std::function<std::shared_ptr<const AbbreviationList>(const pybind11::handle&)>;

/// Adds _suggest_abbreviations and _compare to module; clausemill/__init__.py wraps them.
void AddTuningCalls(pybind11::module_& module, SortedListOf listOf);

}  // namespace clausemill

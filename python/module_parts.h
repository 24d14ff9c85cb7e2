#pragma once
// The native module clausemill._clausemill is made of parts, a file each: its entry
// (native_module.cpp) has each part add its types and calls to the module, in this order.

#include <pybind11/pybind11.h>

namespace clausemill::python {

void AddAbbreviationLists(pybind11::module_& module);  // abbreviation_lists.cpp
void AddWordRecords(pybind11::module_& module);        // word_records.cpp
void AddWordColumns(pybind11::module_& module);        // word_columns.cpp
void AddTextCalls(pybind11::module_& module);          // text_calls.cpp
void AddPipe(pybind11::module_& module);               // pipe.cpp

}  // namespace clausemill::python

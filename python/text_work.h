#pragma once
// What a call of the module does with one text, in two parts: the walk of the parse, which
// needs no GIL and so runs beside other threads (pipe runs it on threads of its own), and the
// making of the Python result, which needs it.

#include <pybind11/pybind11.h>

#include <functional>
#include <memory>
#include <string_view>

#include "python/abbreviation_lists.h"
#include "python/piece_walk.h"
#include "python/text_argument.h"

namespace clausemill::python {

namespace py = pybind11;

class TextWork {
public:
    virtual ~TextWork() = default;
    /// Without the GIL: walks the parse of a text and keeps what the result needs. poll is
    /// asked between batches of records; it may throw to end the walk.
    virtual void Collect(PieceWalk& walk, const std::function<void()>& poll) = 0;
    /// With the GIL, once after Collect: the result for the text given.
    virtual py::object Finish(const TextArgument& text) = 0;
};

/// Does work on one text on this thread, the walk without the GIL, Ctrl-C acted on as it runs.
py::object RunWork(TextWork& work, const py::handle& text,
                   const std::shared_ptr<Abbreviations>& abbreviations);

/// The works pipe can do, by the name of the call that does them alone ("scan",
/// "scan_columns", "sentences", "sentence_spans", "report", "stats"); nullptr for another name.
std::unique_ptr<TextWork> MakeWork(std::string_view call,
                                   const std::shared_ptr<Abbreviations>& abbreviations);

// Each file that defines a call's work makes it. Works made here run on pipe's threads, so
// none of them starts threads of its own.
std::unique_ptr<TextWork> MakeScanWork();                                      // word_records.cpp
std::unique_ptr<TextWork> MakeColumnsWork();                                   // word_columns.cpp
std::unique_ptr<TextWork> MakeSentencesWork(bool spans);                       // text_calls.cpp
std::unique_ptr<TextWork> MakeReportWork();                                    // text_calls.cpp
std::unique_ptr<TextWork> MakeStatsWork(std::shared_ptr<Abbreviations> list);  // text_calls.cpp

}  // namespace clausemill::python

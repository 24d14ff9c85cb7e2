// The module's calls that hand back a whole text's rendering: its sentences, the report, the
// statistics; and the decoding of bytes.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsing/text_file.h"
#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/record_walk.h"
#include "python/text_argument.h"
#include "report/rendering.h"
#include "report/report_text.h"
#include "report/sample_text.h"

namespace clausemill::python {

namespace {

/// Whitespace a sentence does not end in, as --format=sentences trims it.
bool isTrailingSpace(Py_UCS4 c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

py::list sentences(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    // Each sentence from its first word to the end of its last word's delimiters, in
    // characters of the caller's text.
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    {
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        std::int64_t start = -1;  // of the open sentence's first word
        std::int64_t end = 0;     // of the last word's delimiters
        walkRecords(parsed, *list,
                    [&](std::span<const WordRecord> records,
                        std::span<const CharacterSpan> spans) {
                        for (std::size_t k = 0; k < records.size(); ++k) {
                            if (start < 0) start = spans[k].start;
                            end = spans[k].end;
                            if (records[k].eos) {
                                bounds.emplace_back(start, end);
                                start = -1;
                            }
                        }
                    });
        if (start >= 0) bounds.emplace_back(start, end);  // the text ends inside a sentence
    }
    const py::str source = parsed.Source();
    py::list out(bounds.size());
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        auto [start, end] = bounds[k];
        while (end > start && isTrailingSpace(PyUnicode_ReadChar(source.ptr(), end - 1))) --end;
        PyObject* sentence = PyUnicode_Substring(source.ptr(), start, end);
        if (sentence == nullptr) throw py::error_already_set();
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), sentence);
    }
    return out;
}

py::str report(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    std::string out;
    {
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        const std::unique_ptr<Rendering> rendering = MakeReportTextRendering(false);
        RenderText(parsed.Text(), list->sorted, *rendering, parsed.Widened(),
                   [&out](std::string_view piece) { out.append(piece); });
    }
    return strOf(out);
}

py::dict stats(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    ParseSummary summary;
    {
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        summary = SummarizeText(parsed.Text(), list->sorted, parsed.Widened());
    }
    py::dict lengths;
    for (const auto& [length, count] : summary.SentenceLengths()) lengths[py::int_(length)] = count;
    py::dict result;
    result["paragraphs"] = summary.Paragraphs();
    result["sentences"] = summary.Sentences();
    result["words"] = summary.Words();
    result["characters"] = summary.Characters();
    result["words_per_sentence_mean"] = summary.MeanWordsPerSentence();
    result["words_per_sentence_median"] = summary.MedianWordsPerSentence();
    result["words_per_sentence_longest"] = summary.LongestSentence();
    result["abbreviation_source"] = list->source ? py::object(strOf(*list->source)) : py::none();
    result["abbreviation_entries"] = list->sorted.Count();
    result["sentence_lengths"] = lengths;
    return result;
}

py::str decode(const py::object& data) {
    if (!isBytesLike(data)) {
        throw py::type_error("data must be bytes, not " +
                             std::string(Py_TYPE(data.ptr())->tp_name));
    }
    return strOf(DecodeTextBytes(bytesOf(data)));
}

}  // namespace

void AddTextCalls(py::module_& module) {
    module.attr("SAMPLE_TEXT") = strOf(SampleText());
    module.def("sentences", &sentences);
    module.def("report", &report);
    module.def("stats", &stats);
    module.def("decode", &decode);
}

}  // namespace clausemill::python

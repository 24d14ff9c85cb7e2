// The module's calls that hand back what a whole text comes to: its sentences and their
// spans, the report, the statistics; and the decoding of bytes.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/piece_walk.h"
#include "python/text_argument.h"
#include "python/text_work.h"
#include "python/signal_watch.h"
#include "report/rendering.h"
#include "report/report_text.h"
#include "report/sample_text.h"

namespace clausemill::python {

namespace {

/// Whitespace a sentence does not end in, as --format=sentences trims it.
bool isTrailingSpace(Py_UCS4 c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// A new (start, end) tuple, or null with a Python error set.
PyObject* spanOf(std::int64_t start, std::int64_t end) {
    PyObject* const span = PyTuple_New(2);
    if (span == nullptr) return nullptr;
    PyObject* const first = PyLong_FromLongLong(start);
    PyObject* const second = first ? PyLong_FromLongLong(end) : nullptr;
    // Set as made, so the tuple owns what it holds if the second fails.
    PyTuple_SET_ITEM(span, 0, first);
    PyTuple_SET_ITEM(span, 1, second);
    if (second == nullptr) {
        Py_DECREF(span);
        return nullptr;
    }
    // Two numbers are never part of a cycle: the collector need not look at a book's spans.
    PyObject_GC_UnTrack(span);
    return span;
}

/// sentences and sentence_spans: each sentence from its first word to the end of its last
/// word's delimiters, in characters of the caller's text, then without the whitespace at its
/// end; as the str itself or as (start, end).
class SentencesWork final : public TextWork {
public:
    explicit SentencesWork(bool spans) : spans_(spans) {}

    void Collect(PieceWalk& walk, const std::function<void()>& poll) override {
        std::int64_t start = -1;  // of the open sentence's first word
        RecordBatch batch(walk.SizeHint());
        const std::vector<WordRecord>& records = batch.records;
        const std::vector<CharacterSpan>& spans = batch.spans;
        while (const std::size_t count = walk.Next(batch)) {
            for (std::size_t k = 0; k < count; ++k) {
                if (start < 0) start = spans[k].start;
                if (records[k].eos) {
                    bounds_.emplace_back(start, sentenceEnd(walk, records[k], spans[k]));
                    start = -1;
                }
            }
            // The text may end inside this sentence.
            if (start >= 0) openEnd_ = sentenceEnd(walk, records[count - 1], spans[count - 1]);
            poll();
        }
        if (start >= 0) bounds_.emplace_back(start, openEnd_);
    }

    py::object Finish(const TextArgument& text) override {
        const py::str source = text.Source();
        py::list out(bounds_.size());
        for (std::size_t k = 0; k < bounds_.size(); ++k) {
            if (k % kBatchRecords == 0) SignalWatch::PollHeld();
            const auto [start, end] = bounds_[k];
            PyObject* item = spans_ ? spanOf(start, end)
                                    : PyUnicode_Substring(source.ptr(), start, end);
            if (item == nullptr) throw py::error_already_set();
            PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), item);
        }
        return out;
    }

private:
    /// Where a sentence that ends with record ends: the end of its delimiters less the
    /// whitespace there, trimmed while the piece is at hand. That whitespace is ASCII, a byte a
    /// character but for a widened line break, two bytes for one.
    static std::int64_t sentenceEnd(const PieceWalk& walk, const WordRecord& record,
                                    const CharacterSpan& span) {
        const std::string_view run = record.run(walk.Piece());
        std::size_t kept = run.size();
        while (kept > 0 && isTrailingSpace(static_cast<unsigned char>(run[kept - 1]))) --kept;
        const std::int64_t from = record.wordEnd() + static_cast<std::int64_t>(kept);
        const std::int64_t bytes = record.end() - from;
        return span.end - bytes + walk.WidenedIn(from, record.end());
    }

    bool spans_;
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds_;
    std::int64_t openEnd_ = 0;
};

/// report: the terminal report without colour, rendered piece by piece.
class ReportWork final : public TextWork {
public:
    void Collect(PieceWalk& walk, const std::function<void()>& poll) override {
        const std::unique_ptr<Rendering> rendering = MakeReportTextRendering(false);
        const OutputSink sink = [this, &poll](std::string_view piece) {
            report_.append(piece);
            poll();
        };
        ParseSummary summary;
        std::string out;
        rendering->Begin(out);
        while (walk.NextPiece()) {
            RenderPiece(walk.Piece(), walk.Context(), walk.Scanner(), *rendering, summary, out,
                        sink);
        }
        rendering->End(summary, out);
        report_.append(out);
    }

    py::object Finish(const TextArgument&) override { return strOf(report_); }

private:
    std::string report_;
};

/// stats: the summary of the records, with the list's source and size.
class StatsWork final : public TextWork {
public:
    explicit StatsWork(std::shared_ptr<Abbreviations> list) : list_(std::move(list)) {}

    void Collect(PieceWalk& walk, const std::function<void()>& poll) override {
        RecordBatch batch(walk.SizeHint());
        while (walk.NextPiece()) {
            while (const std::size_t count = walk.Scanner().Next(batch.records)) {
                summary_.Add(std::span(batch.records.data(), count));
                poll();
            }
        }
        summary_.AddCharacters(walk.Characters());
    }

    py::object Finish(const TextArgument&) override {
        py::dict lengths;
        for (const auto& [length, count] : summary_.SentenceLengths()) {
            lengths[py::int_(length)] = count;
        }
        py::dict result;
        result["paragraphs"] = summary_.Paragraphs();
        result["sentences"] = summary_.Sentences();
        result["words"] = summary_.Words();
        result["characters"] = summary_.Characters();
        result["words_per_sentence_mean"] = summary_.MeanWordsPerSentence();
        result["words_per_sentence_median"] = summary_.MedianWordsPerSentence();
        result["words_per_sentence_longest"] = summary_.LongestSentence();
        result["abbreviation_source"] =
            list_->source ? py::object(strOf(*list_->source)) : py::none();
        result["abbreviation_entries"] = list_->sorted.Count();
        result["sentence_lengths"] = lengths;
        return result;
    }

private:
    std::shared_ptr<Abbreviations> list_;
    ParseSummary summary_;
};

/// One of the calls above on one text, on this thread.
template <class Work, class... Arguments>
py::object runOn(const py::object& text, const py::object& abbreviations,
                 Arguments&&... arguments) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    Work work(std::forward<Arguments>(arguments)...);
    return RunWork(work, text, list);
}

py::str decode(const py::object& data) {
    if (!isBytesLike(data)) {
        throw py::type_error("data must be bytes, not " +
                             std::string(Py_TYPE(data.ptr())->tp_name));
    }
    std::string bytes = bytesOf(data);
    {
        const py::gil_scoped_release unlocked;
        bytes = textOfBytes(bytes);
    }
    return strOf(bytes);
}

}  // namespace

std::unique_ptr<TextWork> MakeSentencesWork(bool spans) {
    return std::make_unique<SentencesWork>(spans);
}
std::unique_ptr<TextWork> MakeReportWork() { return std::make_unique<ReportWork>(); }
std::unique_ptr<TextWork> MakeStatsWork(std::shared_ptr<Abbreviations> list) {
    return std::make_unique<StatsWork>(std::move(list));
}

void AddTextCalls(py::module_& module) {
    module.attr("SAMPLE_TEXT") = strOf(SampleText());
    module.def("sentences", [](const py::object& text, const py::object& abbreviations) {
        return runOn<SentencesWork>(text, abbreviations, false);
    });
    module.def("sentence_spans", [](const py::object& text, const py::object& abbreviations) {
        return runOn<SentencesWork>(text, abbreviations, true);
    });
    module.def("report", [](const py::object& text, const py::object& abbreviations) {
        return runOn<ReportWork>(text, abbreviations);
    });
    module.def("stats", [](const py::object& text, const py::object& abbreviations) {
        const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
        StatsWork work(list);
        return RunWork(work, text, list);
    });
    module.def("decode", &decode);
    // The str a text stands for (the str itself, bytes decoded, a file read), for the calls
    // that take the text's UTF-8 whole.
    module.def("_text", [](const py::object& text) {
        TextArgument argument(text);
        {
            const py::gil_scoped_release unlocked;
            argument.Open();
        }
        return argument.Source();
    });
}

}  // namespace clausemill::python

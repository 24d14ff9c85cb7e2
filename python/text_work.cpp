/*
 * Carries one text through a TextWork: the argument is read and the result made with the GIL held,
 * while opening the windows and walking their pieces happens without it. The work itself can be
 * picked by call name.
 */
#include "python/text_work.h"

#include "python/signal_watch.h"

namespace clausemill::python {

py::object RunWork(TextWork& work, const py::handle& text,
                   const std::shared_ptr<Abbreviations>& abbreviations) {
    TextArgument argument(text);
    SignalWatch watch;
    {
        // Declared first, so the walk and the windows are gone before the GIL is taken back, even
        // when poll throws and Finish is skipped.
        const py::gil_scoped_release unlocked;
        const std::function<void()> poll = [&watch] { watch.Poll(); };
        const std::unique_ptr<TextWindows> windows = argument.Open();
        PieceWalk walk(*windows, *abbreviations, poll);
        work.Collect(walk, poll);
    }
    return work.Finish(argument);
}

std::unique_ptr<TextWork> MakeWork(std::string_view call,
                                   const std::shared_ptr<Abbreviations>& abbreviations) {
    if (call == "scan") return MakeScanWork();
    if (call == "scan_columns") return MakeColumnsWork();
    if (call == "sentences") return MakeSentencesWork(false);
    if (call == "sentence_spans") return MakeSentencesWork(true);
    if (call == "report") return MakeReportWork();
    if (call == "stats") return MakeStatsWork(abbreviations);
    return nullptr;
}

}  // namespace clausemill::python

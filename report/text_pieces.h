#pragma once
// A text held whole, cut into pieces that parse alone, the pieces worked on side by side: for
// the analyses that need the whole text at hand (the suggestions for the abbreviation list, the
// score against a gold segmentation), where the command line's streaming renderings hand each
// piece on and forget it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "report/piece_cuts.h"

namespace clausemill {

class AbbreviationList;

/// A stretch [from, to) of a text, in bytes.
struct TextStretch {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string_view of(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
};

/// Where a text may be cut into pieces that parse alone, with abbreviations and with
/// abbreviations plus any entry made of word bytes and periods: at a word byte after a
/// delimiter run holding a byte that is no word byte, no period and in no entry (for entries
/// read from a file, a CR or an LF). The scanner keeps no state but its position, and no entry
/// can match across such a byte, so each piece's records are those of the whole text. Pieces
/// are about pieceBytes or more; a text still being read is cut as it comes.
class TextCuts {
public:
    TextCuts(const AbbreviationList& abbreviations, std::size_t pieceBytes);

    /// The next piece of text (what is read of it so far), once text holds the piece's end;
    /// nullopt before that, and after the last piece. With ended, the rest is the last piece
    /// (an empty text is one empty piece).
    std::optional<TextStretch> Next(std::string_view text, bool ended);

private:
    PieceCuts cuts_;
    std::size_t pieceBytes_;
    std::size_t from_ = 0;
    bool done_ = false;
};

/// The pieces TextCuts makes of a whole text.
std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes);

/// Threads that run the work handed to them as it comes (0: the cores this process may use, at
/// most 8). Wait returns once all of it is done, rethrowing the first exception one threw.
class PieceWorkers {
public:
    explicit PieceWorkers(unsigned threads);
    ~PieceWorkers();
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    void Submit(std::function<void()> work);
    void Wait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

/// Runs work(k) for every k in [0, count) on up to threads threads (0: the cores this process
/// may use, at most 8), each index once; returns when all are done. The first exception a work
/// throws is rethrown here once the others have finished.
void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work);

/// A piece size that gives each thread a few pieces of text: big pieces keep the per-piece
/// tables few, several per thread keep the threads busy to the end.
std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads);

/// The threads RunInParallel takes for threads = 0.
unsigned DefaultThreads();

/// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
/// container's CPU set), where more threads would only take turns.
unsigned UsableCores();

/// Asks for the untouched pages of a large buffer to come as huge pages where the system gives
/// them on request: a buffer written page by page at memory speed otherwise spends much of its
/// time in a fault for every 4 KiB. Only a hint; without it the buffer works the same.
void PreferHugePages(const void* data, std::size_t bytes);

}  // namespace clausemill

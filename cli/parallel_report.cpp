#include "cli/parallel_report.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_stream.h"
#include "report/piece_cuts.h"
#include "report/record_scanner.h"
#include "report/report_text.h"
#include "report/text_pieces.h"

namespace clausemill {

namespace {

/// A piece of the text: its bytes (kept alive by storage when they were read for it), where it
/// starts in the whole text, and its widened line breaks.
struct TextPiece {
    std::shared_ptr<const std::string> storage;
    std::string_view text;
    std::int64_t from = 0;
    std::vector<std::int64_t> widenedBreaks;  // from the piece's first byte
    bool first = false;
    bool last = false;
};

/// Cuts a text, in memory or read as it comes, into pieces that can be parsed alone: each
/// ends at a word byte after a run that holds a cut byte, at least pieceBytes after its start
/// where the text allows.
class PieceCutter {
public:
    PieceCutter(std::string_view text, std::span<const std::int64_t> widenedBreaks,
                const AbbreviationList& abbreviations, const ParallelReportOptions& options)
        : cuts_(abbreviations), options_(options), whole_(text),
          wholeBreaks_(widenedBreaks) {}

    PieceCutter(TextStream& stream, const AbbreviationList& abbreviations,
                const ParallelReportOptions& options)
        : cuts_(abbreviations), options_(options), stream_(&stream),
          buffer_(takeBuffer()) {}

    /// The next piece, or nullopt after the last. A text with no byte is one empty piece.
    std::optional<TextPiece> next() {
        if (done_) return std::nullopt;
        const std::size_t wanted = std::max<std::size_t>(options_.pieceBytes, 1);
        while (true) {
            const std::string_view pending = pendingText();
            if (pending.size() > wanted || ended()) {
                const std::size_t cut = cuts_.Find(pending, wanted, searchFrom_);
                if (cut != std::string_view::npos && cut <= options_.longestPiece) {
                    return take(cut, false);
                }
                if (ended()) {
                    if (pending.size() > options_.longestPiece) throw tooLong();
                    done_ = true;
                    return take(pending.size(), true);
                }
                if (pending.size() > options_.longestPiece) throw tooLong();
            }
            readMore();
        }
    }

private:
    bool ended() const { return stream_ == nullptr || streamEnded_; }

    std::string_view pendingText() const {
        if (!stream_) return whole_.substr(static_cast<std::size_t>(pendingFrom_));
        return std::string_view(*buffer_).substr(offset_);
    }

    TextPiece take(std::size_t length, bool last) {
        TextPiece piece;
        piece.text = pendingText().substr(0, length);
        piece.from = pendingFrom_;
        piece.first = pendingFrom_ == 0;
        piece.last = last;
        const std::int64_t to = pendingFrom_ + static_cast<std::int64_t>(length);
        if (stream_) {
            piece.storage = buffer_;
            offset_ += length;
            while (!streamBreaks_.empty() && streamBreaks_.front() < to) {
                piece.widenedBreaks.push_back(streamBreaks_.front() - pendingFrom_);
                streamBreaks_.pop_front();
            }
        } else {
            for (; nextBreak_ < wholeBreaks_.size() && wholeBreaks_[nextBreak_] < to; ++nextBreak_) {
                piece.widenedBreaks.push_back(wholeBreaks_[nextBreak_] - pendingFrom_);
            }
        }
        pendingFrom_ = to;
        searchFrom_ = 0;
        return piece;
    }

    void readMore() {
        // Pieces hold views of the buffer: once one does, the rest moves to a buffer of its own.
        if (buffer_.use_count() > 1 || offset_ > 0) {
            std::shared_ptr<std::string> fresh = takeBuffer();
            fresh->append(*buffer_, offset_);
            buffer_ = std::move(fresh);
            offset_ = 0;
        }
        std::vector<std::int64_t> widened;
        if (!stream_->Read(*buffer_, widened)) {
            streamEnded_ = true;
            return;
        }
        streamBreaks_.insert(streamBreaks_.end(), widened.begin(), widened.end());
    }

    /// Buffers come back here once no piece holds them: a fresh one would have its pages
    /// faulted in and cleared by the kernel as it is first written.
    struct Recycled {
        std::mutex mutex;
        std::vector<std::unique_ptr<std::string>> buffers;
    };

    std::shared_ptr<std::string> takeBuffer() {
        std::unique_ptr<std::string> buffer;
        {
            const std::lock_guard lock(recycled_->mutex);
            if (!recycled_->buffers.empty()) {
                buffer = std::move(recycled_->buffers.back());
                recycled_->buffers.pop_back();
            }
        }
        if (!buffer) {
            buffer = std::make_unique<std::string>();
            buffer->reserve(std::max<std::size_t>(2 * options_.pieceBytes, std::size_t{8} << 20));
            PreferHugePages(buffer->data(), buffer->capacity());
        }
        buffer->clear();
        return std::shared_ptr<std::string>(buffer.release(), [recycled = recycled_](std::string* done) {
            std::unique_ptr<std::string> owned(done);
            const std::lock_guard lock(recycled->mutex);
            if (recycled->buffers.size() < 16) recycled->buffers.push_back(std::move(owned));
        });
    }

    TextTooLongError tooLong() const {
        return TextTooLongError("a stretch of the text that cannot be cut is longer than " +
                                std::to_string(options_.longestPiece) +
                                " bytes, the most one parse can take");
    }

    PieceCuts cuts_;
    ParallelReportOptions options_;
    // A text in memory.
    std::string_view whole_;
    std::span<const std::int64_t> wholeBreaks_;
    std::size_t nextBreak_ = 0;
    // A text read as it comes: buffer_ holds what is not cut yet from offset_ on.
    TextStream* stream_ = nullptr;
    std::shared_ptr<Recycled> recycled_ = std::make_shared<Recycled>();
    std::shared_ptr<std::string> buffer_;
    std::size_t offset_ = 0;
    std::deque<std::int64_t> streamBreaks_;
    bool streamEnded_ = false;

    std::int64_t pendingFrom_ = 0;  // where the text not yet cut starts in the whole text
    std::size_t searchFrom_ = 0;    // from the pending text's start
    bool done_ = false;
};

/// Threads that take tasks in the order they were given. Pieces wait for the numbers of the
/// piece before; as tasks start in order, the piece a running task waits for is running or done,
/// so the wait always ends.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads) {
        for (unsigned k = 0; k < threads; ++k) workers_.emplace_back([this] { work(); });
    }
    ~WorkerPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <typename Task>
    auto submit(Task task) {
        using Result = decltype(task());
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        {
            const std::lock_guard lock(mutex_);
            tasks_.emplace_back([packaged] { (*packaged)(); });
        }
        wake_.notify_one();
        return result;
    }

private:
    void work() {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

/// What a piece hands on to the next: the numbers and the code point offset where it starts.
struct Link {
    ParseNumbers numbers;
    std::int64_t codePoints = 0;
};

struct RenderedPiece {
    std::string output;
    std::vector<WordRecord> records;  // room for the piece's records, and the next piece's after
    ParseSummary summary;
};

/// Buffers handed from piece to piece: a new piece's records and output would otherwise land
/// on fresh pages, and the kernel clears every page before it is first written.
class BufferPool {
public:
    void take(RenderedPiece& into) {
        const std::lock_guard lock(mutex_);
        if (outputs_.empty()) return;
        into.output = std::move(outputs_.back());
        into.records = std::move(records_.back());
        outputs_.pop_back();
        records_.pop_back();
    }
    void give(RenderedPiece& from) {
        // Records keep their size: the next piece writes over them, and a resize to fill them
        // again was a tenth of a parse's time.
        from.output.clear();
        const std::lock_guard lock(mutex_);
        outputs_.push_back(std::move(from.output));
        records_.push_back(std::move(from.records));
    }

    /// Room to reserve for the output of a piece of textBytes: enough for the formats of prose
    /// (coloured report about 5.6 bytes a byte, JSON Lines about 20), or more once a piece has
    /// made more. Only the pages written are ever backed by memory.
    std::size_t outputRoom(std::size_t textBytes) {
        const std::lock_guard lock(mutex_);
        return textBytes * outputPerByte_;
    }
    void noteOutput(std::size_t textBytes, std::size_t outputBytes) {
        const std::lock_guard lock(mutex_);
        if (textBytes > 0) outputPerByte_ = std::max(outputPerByte_, outputBytes / textBytes + 1);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> outputs_;
    std::vector<std::vector<WordRecord>> records_;
    std::size_t outputPerByte_ = 24;
};

/// One piece on its own thread: scanned with its own numbering, then, once the piece before
/// has told where it ends, renumbered, summed up and rendered. The scans of many pieces run at
/// once; each waits only for the numbers of the one before.
RenderedPiece renderPiece(const TextPiece& piece, const AbbreviationList& abbreviations,
                          const std::shared_ptr<const AbbreviationStarts>& starts,
                          const Rendering& rendering, const std::shared_future<Link>& before,
                          std::promise<Link>& after, BufferPool& pool) {
    bool handedOn = false;
    try {
        RenderedPiece rendered;
        pool.take(rendered);
        std::vector<WordRecord>& room = rendered.records;
        // Prose has a word every six bytes.
        if (const std::size_t wanted = piece.text.size() / 6 + 16; wanted > room.size()) {
            if (wanted > room.capacity()) {
                room.reserve(std::bit_ceil(wanted));
                PreferHugePages(room.data(), room.capacity() * sizeof(WordRecord));
            }
            room.resize(wanted);
        }
        RecordScanner scanner(piece.text, abbreviations, starts);
        std::size_t count = 0;
        while (true) {
            if (count == room.size()) room.resize(2 * count);
            const std::size_t got = scanner.Next(std::span(room).subspan(count));
            if (got == 0) break;
            count += got;
        }
        const std::span<WordRecord> records(room.data(), count);
        const std::int64_t codePoints = CountCodePoints(piece.text) -
                                        static_cast<std::int64_t>(piece.widenedBreaks.size());

        const Link start = before.get();
        for (WordRecord& record : records) {
            if (record.paragraph == 1) record.sentence += start.numbers.sentence - 1;
            record.paragraph += start.numbers.paragraph - 1;
        }
        after.set_value(Link{records.empty() ? start.numbers : NumbersAfter(records.back()),
                             start.codePoints + codePoints});
        handedOn = true;

        if (rendering.UsesSummary()) rendered.summary.Add(records);
        rendered.summary.AddCharacters(codePoints);
        // Only what is written is touched. Rounded up, so a recycled buffer is seldom too small
        // for the next piece: one that is goes back to the system, and its successor is
        // faulted in anew.
        if (const std::size_t wanted = std::bit_ceil(pool.outputRoom(piece.text.size()));
            wanted > rendered.output.capacity()) {
            rendered.output.reserve(wanted);
            PreferHugePages(rendered.output.data(), rendered.output.capacity());
        }
        const PieceContext context{piece.first, piece.last, piece.from, start.codePoints,
                                   piece.widenedBreaks};
        rendering.Piece(context, piece.text, records, rendered.output);
        pool.noteOutput(piece.text.size(), rendered.output.size());
        return rendered;
    } catch (...) {
        // The pieces after this one wait for its numbers: they fail too.
        if (!handedOn) after.set_exception(std::current_exception());
        throw;
    }
}

ParseSummary writePieces(PieceCutter& cutter, const AbbreviationList& abbreviations,
                         Rendering& rendering, const OutputSink& sink,
                         const ParallelReportOptions& options) {
    unsigned threads = options.threads;
    if (threads == 0) threads = DefaultThreads();
    const auto starts = std::make_shared<const AbbreviationStarts>(abbreviations);
    ParseSummary summary;
    std::string out;
    rendering.Begin(out);

    if (threads == 1) {
        // One piece after the other on this thread, each rendered as it is scanned.
        ParseNumbers numbers;
        std::int64_t codePoints = 0;
        while (std::optional<TextPiece> piece = cutter.next()) {
            RecordScanner scanner(piece->text, abbreviations, starts, numbers);
            const std::int64_t before = summary.Characters();
            numbers = RenderPiece(piece->text,
                                  PieceContext{piece->first, piece->last, piece->from, codePoints,
                                               piece->widenedBreaks},
                                  scanner, rendering, summary, out, sink);
            codePoints += summary.Characters() - before;
        }
    } else {
        if (!out.empty()) sink(out);
        out.clear();
        // Pieces in flight: two more than the threads, so writing seldom waits and memory holds
        // only these pieces, their records and their output.
        const std::size_t window = static_cast<std::size_t>(threads) + 2;
        BufferPool pool;
        WorkerPool workers(threads);
        std::deque<std::future<RenderedPiece>> running;
        std::promise<Link> first;
        first.set_value(Link{});
        std::shared_future<Link> before = first.get_future().share();
        auto writeOldest = [&] {
            RenderedPiece rendered = running.front().get();
            running.pop_front();
            summary.Merge(rendered.summary);
            if (!rendered.output.empty()) sink(rendered.output);
            pool.give(rendered);
        };
        while (std::optional<TextPiece> next = cutter.next()) {
            auto piece = std::make_shared<const TextPiece>(std::move(*next));
            auto after = std::make_shared<std::promise<Link>>();
            std::shared_future<Link> following = after->get_future().share();
            running.push_back(workers.submit([&, piece, before, after] {
                return renderPiece(*piece, abbreviations, starts, rendering, before, *after, pool);
            }));
            before = following;
            if (running.size() >= window) writeOldest();
        }
        while (!running.empty()) writeOldest();
    }
    rendering.End(summary, out);
    if (!out.empty()) sink(out);
    return summary;
}

}  // namespace

ParseSummary WriteParallelRendering(std::string_view text, const AbbreviationList& abbreviations,
                                    Rendering& rendering,
                                    std::span<const std::int64_t> widenedBreaks,
                                    const OutputSink& sink, ParallelReportOptions options) {
    PieceCutter cutter(text, widenedBreaks, abbreviations, options);
    return writePieces(cutter, abbreviations, rendering, sink, options);
}

ParseSummary WriteStreamedRendering(TextStream& stream, const AbbreviationList& abbreviations,
                                    Rendering& rendering, const OutputSink& sink,
                                    ParallelReportOptions options) {
    PieceCutter cutter(stream, abbreviations, options);
    return writePieces(cutter, abbreviations, rendering, sink, options);
}

void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const OutputSink& sink, ParallelReportOptions options) {
    const std::unique_ptr<Rendering> report = MakeReportTextRendering(color);
    WriteParallelRendering(text, abbreviations, *report, {}, sink, options);
}

}  // namespace clausemill

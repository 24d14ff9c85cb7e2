#include "cli/parallel_report.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/file_pieces.h"
#include "parsing/piece_cuts.h"
#include "parsing/record_scanner.h"
#include "parsing/text_stream.h"
#include "parsing/worker_pool.h"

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
    std::int64_t characters = -1;  // its UTF-8 characters when known (all ASCII: its bytes)
};

FileChangedError changedWhileRead() { return FileChangedError("changed while it was read"); }

TextTooLongError tooLong(std::size_t longestPiece) {
    return TextTooLongError("a stretch of the text that cannot be cut is longer than " +
                            std::to_string(longestPiece) + " bytes, the most one parse can take");
}

/// Text buffers come back here once no piece holds them: a fresh one would have its pages
/// faulted in and cleared by the kernel as it is first written.
class TextBuffers {
public:
    explicit TextBuffers(std::size_t reserve) : reserve_(reserve) {}

    std::shared_ptr<std::string> take() {
        std::unique_ptr<std::string> buffer;
        {
            const std::lock_guard lock(shared_->mutex);
            if (!shared_->buffers.empty()) {
                buffer = std::move(shared_->buffers.back());
                shared_->buffers.pop_back();
            }
        }
        if (!buffer) {
            buffer = std::make_unique<std::string>();
            buffer->reserve(reserve_);
        }
        buffer->clear();
        return std::shared_ptr<std::string>(buffer.release(), [shared = shared_](std::string* done) {
            std::unique_ptr<std::string> owned(done);
            const std::lock_guard lock(shared->mutex);
            if (shared->buffers.size() < 32) shared->buffers.push_back(std::move(owned));
        });
    }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::unique_ptr<std::string>> buffers;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::size_t reserve_;
};

/// Cuts a text, in memory or read as it comes, into pieces that can be parsed alone: each
/// ends at a word byte after a run that holds a cut byte, at least pieceBytes after its start
/// where the text allows, or earlier when a stream has nothing more at hand.
class PieceCutter {
public:
    PieceCutter(std::string_view text, std::span<const std::int64_t> widenedBreaks,
                const AbbreviationList& abbreviations, const ParallelReportOptions& options)
        : cuts_(abbreviations), options_(options), whole_(text),
          wholeBreaks_(widenedBreaks), buffers_(0) {}

    PieceCutter(TextStream& stream, const AbbreviationList& abbreviations,
                const ParallelReportOptions& options)
        : cuts_(abbreviations), options_(options), stream_(&stream),
          // A piece's bytes and what the last read brought past them.
          buffers_(options.pieceBytes + 2 * TextStreamOptions{}.blockBytes),
          buffer_(buffers_.take()) {}

    /// The next piece, or nullopt after the last. A text with no byte is one empty piece.
    std::optional<TextPiece> next() {
        if (done_) return std::nullopt;
        const std::size_t wanted = std::max<std::size_t>(options_.pieceBytes, 1);
        paused_ = false;
        while (true) {
            const std::string_view pending = pendingText();
            if (pending.size() > wanted || ended()) {
                const std::size_t cut = findCut(pending, wanted);
                if (cut != std::string_view::npos && cut <= options_.longestPiece) {
                    return take(cut, false);
                }
                if (ended()) {
                    if (pending.size() > options_.longestPiece) {
                        throw tooLong(options_.longestPiece);
                    }
                    done_ = true;
                    return take(pending.size(), true);
                }
                if (pending.size() > options_.longestPiece) {
                    throw tooLong(options_.longestPiece);
                }
            } else if (stream_ && !stream_->Ready(kPatienceMilliseconds)) {
                // Reading on would wait: what can be cut now goes first.
                if (const std::size_t cut = findLastCut(pending); cut > 0) {
                    paused_ = true;
                    return take(cut, false);
                }
            }
            readMore();
        }
    }

    /// Whether the last piece was cut short because the stream had nothing more at hand: its
    /// output should be written before the stream is read on.
    bool paused() const { return paused_; }

private:
    // How long the input may keep the reader waiting before what it gave so far is written:
    // long enough that a fast writer on the other side of a pipe never makes it flush (it
    // would write in small pieces and wait for each), short enough not to be seen.
    static constexpr int kPatienceMilliseconds = 20;

    bool ended() const { return stream_ == nullptr || streamEnded_; }

    std::string_view pendingText() const {
        if (!stream_) return whole_.substr(static_cast<std::size_t>(pendingFrom_));
        return std::string_view(*buffer_).substr(offset_);
    }

    /// The first cut at or after from: the word byte that ends a run holding a cut byte. npos
    /// when pending holds none yet; the next search goes on from where this one stopped.
    std::size_t findCut(std::string_view pending, std::size_t from) {
        return cuts_.Find(pending, from, searchFrom_);
    }

    /// The last cut in pending, or 0 when it holds none.
    std::size_t findLastCut(std::string_view pending) const {
        std::size_t last = 0;
        std::size_t searched = 0;
        for (std::size_t cut;
             (cut = cuts_.Find(pending, last, searched)) != std::string_view::npos;) {
            last = cut;  // a word byte: the next search finds the next run's cut byte
        }
        return last;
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
            std::shared_ptr<std::string> fresh = buffers_.take();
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
        if (options_.replacedByte && !toldReplaced_ && stream_->FirstReplaced()) {
            toldReplaced_ = true;
            options_.replacedByte(*stream_->FirstReplaced());
        }
    }

    PieceCuts cuts_;
    ParallelReportOptions options_;
    // A text in memory.
    std::string_view whole_;
    std::span<const std::int64_t> wholeBreaks_;
    std::size_t nextBreak_ = 0;
    // A text read as it comes: buffer_ holds what is not cut yet from offset_ on.
    TextStream* stream_ = nullptr;
    TextBuffers buffers_;
    std::shared_ptr<std::string> buffer_;
    std::size_t offset_ = 0;
    std::deque<std::int64_t> streamBreaks_;
    bool streamEnded_ = false;
    bool paused_ = false;
    bool toldReplaced_ = false;

    std::int64_t pendingFrom_ = 0;  // where the text not yet cut starts in the whole text
    std::size_t searchFrom_ = 0;    // from the pending text's start
    bool done_ = false;
};

/// The threads a run takes when the caller leaves it open: the usable cores, at most 16.
unsigned defaultThreads() { return std::clamp(UsableCores(), 1u, 16u); }

/// What a piece hands on to the next: the numbers, and the code point and byte offsets where
/// it starts (a file's piece learns its place in the text only from the piece before).
struct Link {
    ParseNumbers numbers;
    std::int64_t codePoints = 0;
    std::int64_t bytes = 0;
};

struct RenderedPiece {
    std::string output;
    std::vector<WordRecord> records;  // room for the piece's records, and the next piece's after
    ParseSummary summary;
    Link after;  // what the piece handed on
};

/// What a buffer for wanted elements reserves: a quarter more, so the next piece, a little
/// larger, still fits (a power of two above would double the address space in flight).
std::size_t roomFor(std::size_t wanted) { return wanted + wanted / 4; }

/// Buffers handed from piece to piece: a new piece's records and output would otherwise land
/// on fresh pages, and the kernel clears every page before it is first written.
class BufferPool {
public:
    /// Room for a piece's records, taken as its scan begins.
    void takeRecords(RenderedPiece& into) {
        const std::lock_guard lock(mutex_);
        if (records_.empty()) return;
        into.records = std::move(records_.back());
        records_.pop_back();
    }
    /// Room for its output, taken as its rendering begins.
    void takeOutput(RenderedPiece& into) {
        const std::lock_guard lock(mutex_);
        if (outputs_.empty()) return;
        into.output = std::move(outputs_.back());
        outputs_.pop_back();
    }
    /// Its records, once it is rendered: a piece waiting to be written holds only its output.
    void giveRecords(RenderedPiece& from) {
        // Records keep their size: the next piece writes over them, and a resize to fill them
        // again was a tenth of a parse's time.
        if (from.records.capacity() == 0) return;
        const std::lock_guard lock(mutex_);
        records_.push_back(std::move(from.records));
        from.records = {};
    }
    /// What it still holds, once it is written.
    void give(RenderedPiece& from) {
        giveRecords(from);
        if (from.output.capacity() == 0) return;
        from.output.clear();
        const std::lock_guard lock(mutex_);
        outputs_.push_back(std::move(from.output));
    }

    /// Room to reserve for the output of a piece of textBytes: enough for the report of prose
    /// (about 5.6 bytes a byte coloured), or as much as the pieces made so far took (JSON Lines
    /// about 20). Only the pages written are ever backed by memory, but all of it is address
    /// space.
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
    std::size_t outputPerByte_ = 6;
};

/// What reading a piece noticed, for the writer: its bytes' verdict on UTF-8, whether the text
/// ends in it, and where (file offsets).
struct PieceNotes {
    Utf8Verdict verdict = Utf8Verdict::Ascii;
    bool endsText = false;
    std::optional<std::uint64_t> nulOffset;
    std::optional<std::uint64_t> firstReplaced;
};

/// A piece as its preparation leaves it (read and decoded, or cut from a stream), with what
/// keeps its bytes alive; skip: nothing to render, the numbers go on as they are.
struct PreparedPiece {
    TextPiece text;
    PieceNotes notes;
    std::shared_ptr<const void> keep;
    bool skip = false;
};

struct PieceDone {
    RenderedPiece rendered;
    PieceNotes notes;
};

/// Pieces scanned side by side and rendered with the numbers of the whole text. A piece is
/// prepared and scanned by whichever thread is free, with its own numbering; once the pieces
/// before it are scanned, where it starts is known (from their own numbers, without waiting
/// for their rendering), and its rendering is queued ahead of the scans not yet begun. So no
/// thread ever waits for another: the threads only ever wait for work.
class PieceFlow : public std::enable_shared_from_this<PieceFlow> {
public:
    PieceFlow(WorkerPool& workers, const AbbreviationList& abbreviations,
              std::shared_ptr<const AbbreviationStarts> starts, const Rendering& rendering,
              BufferPool& pool, std::size_t pieceBytes, Link first)
        : workers_(workers), abbreviations_(abbreviations), starts_(std::move(starts)),
          rendering_(rendering), pool_(pool), pieceBytes_(pieceBytes), known_(first) {}

    /// Adds the next piece, made by prepare on a worker thread; the future of its rendering.
    std::future<PieceDone> add(std::function<PreparedPiece()> prepare) {
        auto slot = std::make_shared<Slot>();
        std::future<PieceDone> done = slot->done.get_future();
        {
            const std::lock_guard lock(mutex_);
            slots_.push_back(slot);
        }
        workers_.Submit([flow = shared_from_this(), slot, prepare = std::move(prepare)] {
            flow->scan(*slot, prepare);
        });
        return done;
    }

private:
    struct Slot {
        std::promise<PieceDone> done;
        PreparedPiece prepared;
        RenderedPiece rendered;  // its buffers, the records scanned
        std::size_t count = 0;
        ParseNumbers own;  // the numbers after its records, in its own numbering
        std::int64_t codePoints = 0;
        bool scanned = false;
        std::exception_ptr error;
    };

    void scan(Slot& slot, const std::function<PreparedPiece()>& prepare) {
        try {
            slot.prepared = prepare();
            if (!slot.prepared.skip) scanRecords(slot);
        } catch (...) {
            slot.error = std::current_exception();
        }
        std::vector<std::pair<std::shared_ptr<Slot>, Link>> ready;
        {
            const std::lock_guard lock(mutex_);
            slot.scanned = true;
            ready = link();
        }
        for (auto& piece : ready) {
            workers_.Submit([flow = shared_from_this(), next = std::move(piece.first),
                             start = piece.second] { flow->render(*next, start); },
                            WorkerPool::Place::Ahead);
        }
    }

    void scanRecords(Slot& slot) {
        const TextPiece& piece = slot.prepared.text;
        if (!rendering_.WritesPieces()) {
            summarize(slot);
            return;
        }
        pool_.takeRecords(slot.rendered);
        std::vector<WordRecord>& room = slot.rendered.records;
        // Prose has a word every six bytes. A stretch without a cut makes a piece far longer
        // than the rest, whose words may be few (a gigabyte of one word): its room grows with
        // its words instead.
        const std::size_t roomText = std::min(piece.text.size(), 2 * pieceBytes_);
        if (const std::size_t wanted = roomText / 6 + 16; wanted > room.size()) {
            if (wanted > room.capacity()) {
                room.reserve(roomFor(wanted));
            }
            room.resize(wanted);
        }
        RecordScanner scanner(piece.text, abbreviations_, starts_);
        std::size_t count = 0;
        while (true) {
            if (count == room.size()) room.resize(2 * count);
            const std::size_t got = scanner.Next(std::span(room).subspan(count));
            if (got == 0) break;
            count += got;
        }
        slot.count = count;
        slot.own = count == 0 ? ParseNumbers{} : NumbersAfter(room[count - 1]);
        countCodePoints(slot);
    }

    /// For a rendering that writes only at its end: the piece summed up as it is scanned, in
    /// its own numbering, a stretch of records at a time, none of them kept.
    void summarize(Slot& slot) {
        const TextPiece& piece = slot.prepared.text;
        std::vector<WordRecord> records(2048);
        RecordScanner scanner(piece.text, abbreviations_, starts_);
        while (const std::size_t got = scanner.Next(records)) {
            if (rendering_.UsesSummary()) slot.rendered.summary.Add(std::span(records.data(), got));
        }
        slot.own = scanner.Numbers();
        countCodePoints(slot);
    }

    void countCodePoints(Slot& slot) {
        const TextPiece& piece = slot.prepared.text;
        const std::int64_t characters =
            piece.characters >= 0 ? piece.characters : CountCodePoints(piece.text);
        slot.codePoints = characters - static_cast<std::int64_t>(piece.widenedBreaks.size());
    }

    /// The pieces, in order, whose start is now known: each scanned, after pieces all scanned.
    /// A piece that failed fails those after it, which cannot know where they start.
    std::vector<std::pair<std::shared_ptr<Slot>, Link>> link() {
        std::vector<std::pair<std::shared_ptr<Slot>, Link>> ready;
        while (!slots_.empty() && slots_.front()->scanned) {
            std::shared_ptr<Slot> slot = std::move(slots_.front());
            slots_.pop_front();
            if (!failed_ && slot->error) failed_ = slot->error;
            if (failed_) {
                slot->done.set_exception(failed_);
                continue;
            }
            const Link start = known_;
            known_ = Link{carried(start, slot->own), start.codePoints + slot->codePoints,
                          start.bytes + static_cast<std::int64_t>(slot->prepared.text.text.size())};
            ready.emplace_back(std::move(slot), start);
        }
        return ready;
    }

    /// Numbers of a piece's own numbering in the numbering of the whole text, the piece
    /// starting with those of start.
    static ParseNumbers carried(const Link& start, ParseNumbers own) {
        return CarriedOn(start.numbers, own);
    }

    /// Renumbers a piece's records from start, sums them up and renders them.
    void render(Slot& slot, const Link& start) {
        try {
            PieceDone done{std::move(slot.rendered), slot.prepared.notes};
            RenderedPiece& rendered = done.rendered;
            const TextPiece& piece = slot.prepared.text;
            rendered.after = Link{carried(start, slot.own), start.codePoints + slot.codePoints,
                                  start.bytes + static_cast<std::int64_t>(piece.text.size())};
            if (!slot.prepared.skip && !rendering_.WritesPieces()) {
                rendered.summary.CarryOn(start.numbers);  // summed up as it was scanned
                rendered.summary.AddCharacters(slot.codePoints);
            } else if (!slot.prepared.skip) {
                const std::span<WordRecord> records(rendered.records.data(), slot.count);
                // The rendering carries the records' own numbers on from the piece's start as
                // it writes them; only the summary needs them renumbered, in a pass of their own.
                ParseNumbers numbering = start.numbers;
                if (rendering_.UsesSummary()) {
                    for (WordRecord& record : records) {
                        const ParseNumbers numbers =
                            carried(start, {record.paragraph, record.sentence});
                        record.paragraph = numbers.paragraph;
                        record.sentence = numbers.sentence;
                    }
                    rendered.summary.Add(records);
                    numbering = {};
                }
                rendered.summary.AddCharacters(slot.codePoints);
                // Only what is written is touched. With room to spare, so a recycled buffer is
                // seldom too small for the next piece: one that is goes back to the heap, and
                // its successor may land on pages not touched before.
                pool_.takeOutput(rendered);
                if (const std::size_t wanted = pool_.outputRoom(piece.text.size());
                    wanted > rendered.output.capacity()) {
                    // A fresh string: reserve on one that holds a buffer may double it instead.
                    std::string fresh;
                    fresh.reserve(roomFor(wanted));
                    rendered.output = std::move(fresh);
                }
                const PieceContext context{piece.first,      piece.last,          start.bytes,
                                           start.codePoints, piece.widenedBreaks, numbering};
                rendering_.Piece(context, piece.text, records, rendered.output);
                pool_.noteOutput(piece.text.size(), rendered.output.size());
                pool_.giveRecords(rendered);
            }
            slot.prepared = {};  // the piece's bytes go back as soon as they are rendered
            slot.done.set_value(std::move(done));
        } catch (...) {
            slot.done.set_exception(std::current_exception());
        }
    }

    WorkerPool& workers_;
    const AbbreviationList& abbreviations_;
    const std::shared_ptr<const AbbreviationStarts> starts_;
    const Rendering& rendering_;
    BufferPool& pool_;
    const std::size_t pieceBytes_;  // how long pieces are cut where the text allows
    std::mutex mutex_;
    std::deque<std::shared_ptr<Slot>> slots_;  // added and not yet linked, in order
    Link known_;                               // where the next piece to link starts
    std::exception_ptr failed_;
};

/// Renders the pieces of cutter. With one thread, or a text that is one piece, each piece is
/// rendered on this thread as it is scanned; else on a pool of worker threads, at most a few
/// more pieces in flight than threads.
ParseSummary writePieces(PieceCutter& cutter, const AbbreviationList& abbreviations,
                         Rendering& rendering, const OutputSink& sink,
                         const ParallelReportOptions& options) {
    const auto starts = std::make_shared<const AbbreviationStarts>(abbreviations);
    ParseSummary summary;
    std::string out;
    rendering.Begin(out);
    std::optional<TextPiece> piece = cutter.next();
    unsigned threads = options.threads == 0 ? defaultThreads() : options.threads;
    if (options.threads == 0 && piece && piece->last) threads = 1;  // too small for threads

    if (threads == 1) {
        // One piece after the other on this thread, each rendered as it is scanned.
        ParseNumbers numbers;
        std::int64_t codePoints = 0;
        for (; piece; piece = cutter.next()) {
            RecordScanner scanner(piece->text, abbreviations, starts, numbers);
            const std::int64_t before = summary.Characters();
            numbers = RenderPiece(piece->text,
                                  PieceContext{piece->first, piece->last, piece->from, codePoints,
                                               piece->widenedBreaks, {}},
                                  scanner, rendering, summary, out, sink);
            codePoints += summary.Characters() - before;
            if (cutter.paused() && !out.empty()) {
                sink(out);
                out.clear();
            }
        }
    } else {
        if (!out.empty()) sink(out);
        out.clear();
        BufferPool pool;
        WorkerPool workers(threads);
        const auto flow =
            std::make_shared<PieceFlow>(workers, abbreviations, starts, rendering, pool,
                                        options.pieceBytes, Link{});
        // Pieces in flight: two more than the threads, so writing seldom waits and memory holds
        // only these pieces, their records and their output.
        const std::size_t window = std::max<std::size_t>(workers.Threads(), 1) + 2;
        std::deque<std::future<PieceDone>> running;
        auto writeOldest = [&] {
            PieceDone done = running.front().get();
            running.pop_front();
            summary.Merge(done.rendered.summary);
            if (!done.rendered.output.empty()) sink(done.rendered.output);
            pool.give(done.rendered);
        };
        for (; piece; piece = cutter.next()) {
            running.push_back(flow->add([shared = std::make_shared<TextPiece>(std::move(*piece))] {
                return PreparedPiece{std::move(*shared), {}, {}, false};
            }));
            if (running.size() >= window) writeOldest();
            if (cutter.paused()) {
                while (!running.empty()) writeOldest();
            }
        }
        while (!running.empty()) writeOldest();
    }
    rendering.End(summary, out);
    if (!out.empty()) sink(out);
    return summary;
}

// ---- a regular file, read by the threads

/// A piece's task, taken from its future once, and kept: the writer may look at pieces ahead
/// before it writes them.
template <typename Result>
class Awaited {
public:
    explicit Awaited(std::future<Result> future) : future_(std::move(future)) {}
    Result& get() {
        if (!result_ && !error_) {
            try {
                result_ = future_.get();
            } catch (...) {
                error_ = std::current_exception();
            }
        }
        if (error_) std::rethrow_exception(error_);
        return *result_;
    }
    /// Waits for the task, whatever it came to.
    void settle() noexcept {
        try {
            get();
        } catch (...) {
        }
    }

private:
    std::future<Result> future_;
    std::optional<Result> result_;
    std::exception_ptr error_;
};

/// Reads, decodes, scans and renders the pieces of a file on a pool of threads, each piece
/// read by its own thread, and writes them in order. In auto the encoding is that of the
/// pieces' verdicts: a piece that holds only ASCII is written as it comes; at the first one
/// that holds other bytes (valid UTF-8), the pieces after it are checked, those in flight as
/// they come and the rest read for their verdict alone, and the text is UTF-8 unless one of
/// them, before the text's end, is not; then the pieces from there are read again in
/// Windows-1252. A piece that is not UTF-8 itself is decoded in Windows-1252 at once.
class FilePipeline {
public:
    FilePipeline(const FileToRead& file, const AbbreviationList& abbreviations,
                 Rendering& rendering, const OutputSink& sink,
                 const ParallelReportOptions& options, unsigned threads)
        : file_(file), abbreviations_(abbreviations), rendering_(rendering), sink_(sink),
          options_(options),
          pieces_(file.fd, file.begin, file.end, file.markLength,
                  PieceCuts(abbreviations).CutBytes(),
                  options.pieceBytes, options.longestPiece, file.failure),
          starts_(std::make_shared<const AbbreviationStarts>(abbreviations)),
          bytes_(options.pieceBytes + (std::size_t{64} << 10)), decoded_(0),
          encoding_(file.encoding), decodeAs_(file.encoding), workers_(threads <= 1 ? 0 : threads) {
        restartAt(0);
    }

    FileRendering run() {
        FileRendering result;
        std::string out;
        rendering_.Begin(out);
        const std::size_t window = std::max<std::size_t>(workers_.Threads(), 1) + 2;
        bool ended = false;
        while (!ended) {
            while (running_.size() < window && next_ < pieces_.Count()) submit();
            if (running_.empty()) break;
            const std::size_t index = running_.front().index;
            PieceDone& done = running_.front().done.get();
            bool restartAfter = false;
            if (encoding_ == TextEncoding::Auto) {
                if (done.notes.verdict == Utf8Verdict::Invalid) {
                    // Decoded in Windows-1252 already, after pieces all ASCII: right as it is.
                    setEncoding(TextEncoding::Windows1252);
                    restartAfter = true;
                } else if (done.notes.verdict == Utf8Verdict::Utf8) {
                    setEncoding(settleAfter());
                    if (encoding_ == TextEncoding::Windows1252) {
                        restartAt(index);
                        continue;
                    }
                }
            }
            checkUnchanged();
            if (!out.empty()) sink_(out);
            out.clear();
            result.summary.Merge(done.rendered.summary);
            if (!done.rendered.output.empty()) sink_(done.rendered.output);
            written_ = done.rendered.after;
            if (done.notes.firstReplaced && options_.replacedByte && !toldReplaced_) {
                toldReplaced_ = true;
                options_.replacedByte(*done.notes.firstReplaced - file_.begin);
            }
            if (done.notes.nulOffset) result.nulOffset = *done.notes.nulOffset - file_.begin;
            ended = done.notes.endsText;
            pool_.give(done.rendered);
            running_.pop_front();
            if (restartAfter) restartAt(index + 1);
        }
        discardRunning();  // pieces past the text's end
        checkUnchanged();
        rendering_.End(result.summary, out);
        if (!out.empty()) sink_(out);
        return result;
    }

    ~FilePipeline() { discardRunning(); }

private:
    struct InFlight {
        std::size_t index;
        Awaited<PieceDone> done;
    };

    void setEncoding(TextEncoding encoding) {
        encoding_ = encoding;
        decodeAs_.store(encoding);
    }

    void checkUnchanged() const {
        if (file_.unchanged && !file_.unchanged()) throw changedWhileRead();
    }

    void submit() {
        const std::size_t index = next_++;
        const unsigned generation = generation_.load();
        running_.push_back({index, Awaited<PieceDone>(flow_->add([this, index, generation] {
                                return prepare(index, generation);
                            }))});
    }

    /// Reads and decodes piece index, on its thread.
    PreparedPiece prepare(std::size_t index, unsigned generation) {
        PreparedPiece prepared;
        if (generation != generation_.load()) {
            prepared.skip = true;  // given up
            return prepared;
        }
        auto bytes = bytes_.take();
        auto decoded = decoded_.take();
        const FilePieces::Piece read = pieces_.Read(index, *bytes);
        if (options_.pieceRead) options_.pieceRead(index);
        if (pieces_.TooLong(read)) throw tooLong(options_.longestPiece);
        prepared.notes.verdict = read.verdict;
        prepared.notes.endsText = read.endsText;
        prepared.notes.nulOffset = read.nulOffset;
        TextEncoding encoding = decodeAs_.load();
        if (encoding == TextEncoding::Auto) {
            encoding = read.verdict == Utf8Verdict::Invalid ? TextEncoding::Windows1252
                                                            : TextEncoding::Utf8;
        }
        TextPiece& text = prepared.text;
        text.text = FilePieces::Decode(read, encoding, *decoded, text.widenedBreaks,
                                       prepared.notes.firstReplaced);
        if (text.text.size() > options_.longestPiece) throw tooLong(options_.longestPiece);
        text.first = index == 0;
        text.last = read.endsText;
        if (read.verdict == Utf8Verdict::Ascii) {
            text.characters = static_cast<std::int64_t>(text.text.size());
        }
        prepared.skip = text.text.empty() && !text.first && !text.last;
        prepared.keep = std::make_shared<std::array<std::shared_ptr<std::string>, 2>>(
            std::array{std::move(bytes), std::move(decoded)});
        return prepared;
    }

    /// The encoding of the text, known from the pieces after the first in flight (which holds
    /// other bytes than ASCII, all UTF-8): those in flight, and the rest read for their
    /// verdict alone.
    TextEncoding settleAfter() {
        if (running_.front().done.get().notes.endsText) return TextEncoding::Utf8;
        for (std::size_t k = 1; k < running_.size(); ++k) {
            try {
                const PieceNotes& notes = running_[k].done.get().notes;
                if (notes.verdict == Utf8Verdict::Invalid) return TextEncoding::Windows1252;
                if (notes.endsText) return TextEncoding::Utf8;
            } catch (...) {
                // Its failure is told when its turn comes, if it lies inside the text.
                return TextEncoding::Utf8;
            }
        }
        // The pieces not read yet, side by side; each stops the ones after it once it is not
        // UTF-8 or ends the text.
        std::atomic<std::size_t> stopAt = pieces_.Count();
        std::vector<Awaited<PieceNotes>> verdicts;
        // The tasks use stopAt: whatever happens, they are done before it goes.
        struct SettleAll {
            std::vector<Awaited<PieceNotes>>& tasks;
            ~SettleAll() {
                for (Awaited<PieceNotes>& task : tasks) task.settle();
            }
        } settleAll{verdicts};
        for (std::size_t k = next_; k < pieces_.Count(); ++k) {
            verdicts.emplace_back(workers_.SubmitForResult([this, k, &stopAt] {
                PieceNotes notes;
                if (k > stopAt.load()) return notes;
                const std::shared_ptr<std::string> bytes = bytes_.take();
                const FilePieces::Piece read = pieces_.Read(k, *bytes);
                notes.verdict = read.verdict;
                notes.endsText = read.endsText;
                if (read.verdict == Utf8Verdict::Invalid || read.endsText) {
                    std::size_t seen = stopAt.load();
                    while (k < seen && !stopAt.compare_exchange_weak(seen, k)) {
                    }
                }
                return notes;
            }));
        }
        for (Awaited<PieceNotes>& awaited : verdicts) awaited.settle();  // all read, side by side
        for (Awaited<PieceNotes>& awaited : verdicts) {
            const PieceNotes& notes = awaited.get();  // a failed read inside the text is told
            if (notes.verdict == Utf8Verdict::Invalid) return TextEncoding::Windows1252;
            if (notes.endsText) break;
        }
        return TextEncoding::Utf8;
    }

    /// Gives up the pieces in flight and goes on from index, after the pieces written.
    void restartAt(std::size_t index) {
        discardRunning();
        next_ = index;
        flow_ = std::make_shared<PieceFlow>(workers_, abbreviations_, starts_, rendering_, pool_,
                                            options_.pieceBytes, written_);
    }

    void discardRunning() noexcept {
        ++generation_;
        for (InFlight& inFlight : running_) inFlight.done.settle();
        running_.clear();
    }

    const FileToRead& file_;
    const AbbreviationList& abbreviations_;
    Rendering& rendering_;
    const OutputSink& sink_;
    const ParallelReportOptions& options_;
    const FilePieces pieces_;
    const std::shared_ptr<const AbbreviationStarts> starts_;
    TextBuffers bytes_;    // the pieces' bytes as read
    TextBuffers decoded_;  // and decoded, where they need to be (they grow to what they hold)
    BufferPool pool_;
    TextEncoding encoding_;               // Auto until the pieces settle it
    std::atomic<TextEncoding> decodeAs_;  // what the threads decode in
    std::atomic<unsigned> generation_{0};  // pieces of an older one are given up
    bool toldReplaced_ = false;
    Link written_;                         // after the pieces written
    std::size_t next_ = 0;                 // the next piece to give a thread
    std::deque<InFlight> running_;
    // Last, so its threads are gone before what they use.
    WorkerPool workers_;
    std::shared_ptr<PieceFlow> flow_;
};

}  // namespace

std::optional<FileToRead> RegularFileToRead(int fd, std::uint64_t size, TextEncoding encoding,
                                            const std::string& failure,
                                            const std::optional<std::string>& path) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const std::uint64_t begin = std::min(static_cast<std::uint64_t>(at > 0 ? at : 0), size);
    char head[3] = {};
    const ssize_t got = begin < size ? ::pread(fd, head, sizeof head, static_cast<off_t>(begin)) : 0;
    const ByteOrderMark mark =
        ByteOrderMarkOf(std::string_view(head, got > 0 ? static_cast<std::size_t>(got) : 0));
    const bool utf16Mark = mark.encoding == TextEncoding::Utf16LittleEndian ||
                           mark.encoding == TextEncoding::Utf16BigEndian;
    if (encoding == TextEncoding::Auto && utf16Mark) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(fd);
    if (!identity) throw std::system_error(errno, std::generic_category(), failure);
    FileToRead file;
    file.fd = fd;
    file.begin = begin;
    file.end = size;
    file.markLength = encoding == TextEncoding::Auto || mark.encoding == encoding ? mark.length : 0;
    file.encoding = encoding;
    file.failure = failure;
    file.unchanged = [fd, identity = *identity, path] {
        return IdentityOf(fd) == identity && (!path || IdentityAt(*path) == identity);
    };
    return file;
}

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

FileRendering WriteFileRendering(const FileToRead& file, const AbbreviationList& abbreviations,
                                 Rendering& rendering, const OutputSink& sink,
                                 ParallelReportOptions options) {
    const std::uint64_t size = file.end > file.begin ? file.end - file.begin : 0;
    const bool small = size < options.smallInput;
    unsigned threads = options.threads;
    if (threads == 0) {
        // A thread a mebibyte: each thread's first pieces land on fresh memory, which costs
        // more than a few pieces of work, so a file of some MiB is done faster by fewer.
        const std::uint64_t perMebibyte = size >> 20;
        threads = small ? 1
                        : static_cast<unsigned>(
                              std::clamp<std::uint64_t>(perMebibyte, 1, defaultThreads()));
    }
    if (threads == 1 && small) {
        // Read whole, checked, and rendered on this thread as it is scanned.
        std::string bytes = ReadFileRange(file.fd, file.begin, file.end, file.failure);
        if (file.unchanged && !file.unchanged()) throw changedWhileRead();
        DecodedText text = DecodeText(std::move(bytes), {file.encoding, true});
        if (text.firstReplaced && options.replacedByte) options.replacedByte(*text.firstReplaced);
        options.threads = 1;
        FileRendering result;
        result.summary = WriteParallelRendering(text.text, abbreviations, rendering,
                                                text.widenedBreaks, sink, options);
        result.nulOffset = text.nulOffset;
        return result;
    }
    FilePipeline pipeline(file, abbreviations, rendering, sink, options, threads);
    return pipeline.run();
}

}  // namespace clausemill

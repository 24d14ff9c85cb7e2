#include "report/text_pieces.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"

namespace clausemill {

std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes, std::size_t longestPiece) {
    std::array<bool, 256> cut{};
    for (int b = 0; b < 256; ++b) cut[b] = !WordChars[b] && b != '.';
    for (std::int32_t k = 0; k < abbreviations.Count(); ++k) {
        for (const char c : abbreviations[k]) cut[static_cast<unsigned char>(c)] = false;
    }
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    std::vector<TextStretch> pieces;
    std::size_t from = 0;
    while (true) {
        // The first word byte after a cut byte, at least pieceBytes on.
        std::size_t at = from + pieceBytes;
        while (at < text.size() && !cut[static_cast<unsigned char>(text[at])]) ++at;
        while (at < text.size() && !isWordByte(text[at])) ++at;
        const std::size_t cutAt = at < text.size() ? at : std::string_view::npos;
        if (cutAt == std::string_view::npos || cutAt - from > longestPiece) {
            // No cut in reach: what is left is one piece, too long or not.
            pieces.push_back({static_cast<std::int64_t>(from), static_cast<std::int64_t>(text.size())});
            return pieces;
        }
        pieces.push_back({static_cast<std::int64_t>(from), static_cast<std::int64_t>(cutAt)});
        from = cutAt;
    }
}

unsigned DefaultThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        cores = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
    return std::clamp(cores, 1u, 8u);
}

std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads) {
    if (threads == 0) threads = DefaultThreads();
    return std::max<std::size_t>(textBytes / (4 * std::size_t{threads}) + 1, std::size_t{1} << 20);
}

void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work) {
    if (threads == 0) threads = DefaultThreads();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (threads <= 1) {
        for (std::size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    auto take = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < count;) {
            try {
                work(k);
            } catch (...) {
                const std::lock_guard lock(failed);
                if (!failure) failure = std::current_exception();
                next = count;  // the others stop at their next index
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(take);
    take();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace clausemill

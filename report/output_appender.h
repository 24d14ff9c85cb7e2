#pragma once
// Writing a rendering's output straight into its string: room is made in large steps without
// filling it first, and each write is a plain copy through a pointer. Renderings write hundreds
// of megabytes; a string's own appends would check and move its size at every word.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace clausemill {

/// Room in out for n bytes more than it holds, taken in a step of an eighth more than that
/// when out has to grow. std::string's own reserve doubles the capacity a string already has,
/// so a piece's buffer that was a little too small would be swapped for one twice its size.
void ReserveMore(std::string& out, std::size_t n);

class OutputAppender {
public:
    /// Appends to out after what it holds; out has its final size once the appender is gone.
    explicit OutputAppender(std::string& out) : out_(out), used_(out.size()) {}
    ~OutputAppender() { Finish(); }
    OutputAppender(const OutputAppender&) = delete;
    OutputAppender& operator=(const OutputAppender&) = delete;

    /// Room for n more bytes; returns where they go. Write them, then Commit the end.
    char* Reserve(std::size_t n) {
        if (out_.size() - used_ < n) grow(n);
        return out_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

    /// Gives out its final size now, for use before the appender is gone.
    void Finish() { out_.resize(used_); }

    void Append(std::string_view bytes) {
        char* at = Reserve(bytes.size());
        std::memcpy(at, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    /// Where the room starts and ends.
    struct Room {
        char* at;
        char* limit;
    };
    /// Commits the bytes up to end and makes room for n more.
    Room Refill(const char* end, std::size_t n) {
        Commit(end);
        char* const at = Reserve(n);
        return {at, out_.data() + out_.size()};
    }

private:
    void grow(std::size_t n);

    std::string& out_;
    std::size_t used_;  // bytes of out_ written; the rest is room
};

/// A write position in an appender's room, as two pointers that a rendering's loop keeps in
/// registers: the writer holding them never lets its address go, so the compiler need not
/// assume that each byte stored may have changed them (a char store may alias anything in
/// memory, and reloading the appender's string after every line was a chain per line).
class OutputCursor {
public:
    explicit OutputCursor(OutputAppender& appender) : appender_(&appender) {
        const OutputAppender::Room room = appender.Refill(appender.Reserve(0), 0);
        at_ = room.at;
        limit_ = room.limit;
    }

    /// Room for n more bytes; returns where they go. Write them, then Commit the end.
    char* Reserve(std::size_t n) {
        if (static_cast<std::size_t>(limit_ - at_) < n) {
            const OutputAppender::Room room = appender_->Refill(at_, n);
            at_ = room.at;
            limit_ = room.limit;
        }
        return at_;
    }
    void Commit(char* end) { at_ = end; }

    /// Hands what was written back to the appender, which the cursor may not be used after.
    void Finish() { appender_->Commit(at_); }

private:
    OutputAppender* appender_;
    char* at_;
    char* limit_;
};

}  // namespace clausemill

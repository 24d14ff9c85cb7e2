#pragma once
// Writing a rendering's output straight into its string: room is made in large steps without
// filling it first, and each write is a plain copy through a pointer. Renderings write hundreds
// of megabytes; a string's own appends would check and move its size at every word.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace clausemill {

class OutputAppender {
public:
    /// Appends to out after what it holds; out has its final size once the appender is gone.
    explicit OutputAppender(std::string& out) : out_(out), used_(out.size()) {}
    ~OutputAppender() { out_.resize(used_); }
    OutputAppender(const OutputAppender&) = delete;
    OutputAppender& operator=(const OutputAppender&) = delete;

    /// Room for n more bytes; returns where they go. Write them, then Commit the end.
    char* Reserve(std::size_t n) {
        if (out_.size() - used_ < n) grow(n);
        return out_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

    void Append(std::string_view bytes) {
        char* at = Reserve(bytes.size());
        std::memcpy(at, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

private:
    void grow(std::size_t n);

    std::string& out_;
    std::size_t used_;  // bytes of out_ written; the rest is room
};

}  // namespace clausemill

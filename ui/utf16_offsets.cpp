#include "ui/utf16_offsets.h"

#include <algorithm>

namespace clausemill {

namespace {

constexpr std::size_t Stride = 4096;

}  // namespace

void Utf16Offsets::reset(std::string_view text) {
    text_ = text;
    checkpoints_.clear();
    indexed_ = false;
}

// A character's units are counted at its first byte; continuation bytes and the LF of a
// CR LF count none.
int Utf16Offsets::weight(std::size_t byte) const {
    const auto c = static_cast<unsigned char>(text_[byte]);
    if (c >= 0x80 && c < 0xC0) return 0;
    if (c >= 0xF0) return 2;
    if (c == '\n' && byte > 0 && text_[byte - 1] == '\r') return 0;
    return 1;
}

void Utf16Offsets::index() {
    checkpoints_.assign(text_.size() / Stride + 1, 0);
    std::int64_t units = 0;
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        if (byte % Stride == 0) checkpoints_[byte / Stride] = units;
        units += weight(byte);
    }
    indexed_ = true;
}

std::int64_t Utf16Offsets::unitsBefore(std::int64_t byte) {
    if (!indexed_) index();
    const auto end = static_cast<std::size_t>(
        std::clamp<std::int64_t>(byte, 0, static_cast<std::int64_t>(text_.size())));
    std::size_t at = end / Stride * Stride;
    std::int64_t units = checkpoints_[end / Stride];
    for (; at < end; ++at) units += weight(at);
    return units;
}

std::int64_t Utf16Offsets::byteAt(std::int64_t unit) {
    if (!indexed_) index();
    // The last checkpoint at or before unit, then a walk of at most one stride.
    const auto found = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), unit);
    const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
        found - checkpoints_.begin() - 1, 0));
    std::size_t byte = k * Stride;
    std::int64_t units = checkpoints_[k];
    for (; byte < text_.size(); ++byte) {
        const int w = weight(byte);
        if (w > 0 && units + w > unit) break;
        units += w;
    }
    return static_cast<std::int64_t>(byte);
}

}  // namespace clausemill

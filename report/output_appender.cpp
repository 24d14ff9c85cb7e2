#include "report/output_appender.h"

#include <algorithm>

namespace clausemill {

void ReserveMore(std::string& out, std::size_t n) {
    const std::size_t wanted = out.size() + n;
    if (wanted <= out.capacity()) return;
    std::string grown;
    grown.reserve(wanted + wanted / 8);
    grown.append(out);
    out.swap(grown);
}

void OutputAppender::grow(std::size_t n) {
    std::size_t wanted = std::max({used_ + n, 2 * out_.size(), std::size_t{1} << 16});
    // Room the string holds already is used up before it is asked to grow: a size past its
    // capacity makes it take a buffer of twice that capacity, whatever was reserved for it.
    if (used_ + n <= out_.capacity()) wanted = std::min(wanted, out_.capacity());
#ifdef __cpp_lib_string_resize_and_overwrite
    // The room is written before it is read: no need to fill it. (wanted, not the size passed
    // in: where the string grows, this library passes its new capacity.)
    out_.resize_and_overwrite(wanted, [wanted](char*, std::size_t) noexcept { return wanted; });
#else
    out_.resize(wanted);
#endif
}

}  // namespace clausemill

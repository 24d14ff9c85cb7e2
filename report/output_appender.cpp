#include "report/output_appender.h"

#include <algorithm>

namespace clausemill {

void OutputAppender::grow(std::size_t n) {
    const std::size_t wanted = std::max({used_ + n, 2 * out_.size(), std::size_t{1} << 16});
#ifdef __cpp_lib_string_resize_and_overwrite
    // The room is written before it is read: no need to fill it.
    out_.resize_and_overwrite(wanted, [](char*, std::size_t size) noexcept { return size; });
#else
    out_.resize(wanted);
#endif
}

}  // namespace clausemill

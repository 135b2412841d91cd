#include "report/LinesInFile.h"

#include <algorithm>
#include <numeric>

namespace orvanta {

namespace {

/** The lines sorted, walked down byte by byte along the file's bytes after one LF. */
class SortedLines {
public:
    explicit SortedLines(std::span<const std::string_view> lines)
        : lines_(lines)
        , order_(lines.size())
    {
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::sort(order_.begin(), order_.end(),
                  [this](std::size_t a, std::size_t b) { return lines_[a] < lines_[b]; });
    }

    /** Marks in `held` each line that `rest` starts with. */
    void markPrefixesOf(std::string_view rest, std::vector<bool>& held) const
    {
        auto lo = order_.begin();
        auto hi = order_.end();
        std::size_t depth = 0;
        while (lo != hi) {
            // Sorted, the lines in [lo, hi) share rest's first `depth` bytes; a line that ends
            // there comes first.
            if (lines_[*lo].size() == depth) {
                held[*lo++] = true;
                continue;
            }
            // The first and the last line share what every line between shares, so that much is
            // compared at once rather than narrowed byte by byte.
            const std::size_t shared = sharedLength(lines_[*lo], lines_[*(hi - 1)], depth);
            if (rest.substr(depth, shared - depth) != lines_[*lo].substr(depth, shared - depth))
                return;
            if (shared > depth) {
                depth = shared;
                continue;
            }
            if (depth == rest.size())
                return;
            const unsigned char next = static_cast<unsigned char>(rest[depth]);
            const auto byteAt = [this, depth](std::size_t line) {
                return static_cast<unsigned char>(lines_[line][depth]);
            };
            lo = std::partition_point(lo, hi, [&](std::size_t line) { return byteAt(line) < next; });
            hi = std::partition_point(lo, hi, [&](std::size_t line) { return byteAt(line) == next; });
            ++depth;
        }
    }

private:
    /** How many first bytes a and b share, given that they share their first `from`. */
    static std::size_t sharedLength(std::string_view a, std::string_view b, std::size_t from)
    {
        const std::size_t most = std::min(a.size(), b.size());
        while (from < most && a[from] == b[from])
            ++from;
        return from;
    }

    std::span<const std::string_view> lines_;
    std::vector<std::size_t> order_;
};

} // namespace

std::vector<bool> linesAfterLineEnds(std::string_view file, std::span<const std::string_view> lines)
{
    std::vector<bool> held(lines.size());
    if (lines.empty())
        return held;
    const SortedLines sorted(lines);
    for (std::size_t end = file.find('\n'); end != std::string_view::npos;
         end = file.find('\n', end + 1)) {
        // No line holds an LF, so the walk stops at the file's next one by itself.
        sorted.markPrefixesOf(file.substr(end + 1), held);
    }
    return held;
}

} // namespace orvanta

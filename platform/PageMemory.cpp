#include "platform/PageMemory.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace orvanta::pageMemory {

namespace {

std::size_t hugePageSizeFromKernel()
{
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string setting((std::istreambuf_iterator<char>(enabled)),
                        std::istreambuf_iterator<char>());
    if (setting.find("[never]") != std::string::npos)
        return 0;
    std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    std::size_t bytes = 0;
    size >> bytes;
    return size ? bytes : 0;
}

/** The whole pages within [memory, memory + size), as a start and a length. */
std::pair<void*, std::size_t> wholePages(void* memory, std::size_t size)
{
    const std::uintptr_t page = pageSize();
    const auto first = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = (first + page - 1) / page * page;
    const std::uintptr_t to = (first + size) / page * page;
    return {reinterpret_cast<void*>(from), to > from ? to - from : 0};
}

} // namespace

std::size_t pageSize()
{
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t hugePageSize()
{
    static const std::size_t size = hugePageSizeFromKernel();
    return size;
}

void adviseHugePages(void* memory, std::size_t size)
{
    const auto [from, length] = wholePages(memory, size);
    if (length > 0)
        ::madvise(from, length, MADV_HUGEPAGE);
}

bool faultIn(void* memory, std::size_t size)
{
    const auto [from, length] = wholePages(memory, size);
    return length == 0 || ::madvise(from, length, MADV_POPULATE_WRITE) == 0;
}

void mapLargeBlocksApart()
{
    // Far above the blocks a window or a report asks for, far below a picture file's. Setting
    // the limit also stops glibc from moving it.
    constexpr int kMappedBlock = 1 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMappedBlock);
}

} // namespace orvanta::pageMemory

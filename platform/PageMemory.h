#pragma once

#include <cstddef>

namespace orvanta {

/**
 * The memory pages the kernel hands out, and the advice it takes about them: one place for what
 * the picture code does to take a picture's worth of fresh memory quickly (see docs/benchmark.md
 * for what each buys).
 */
namespace pageMemory {

/** The size of an ordinary page. */
std::size_t pageSize();

/**
 * The size of a transparent huge page, as the kernel gives it; 0 where it gives none (the
 * feature off or missing), when there is no point in asking for them.
 */
std::size_t hugePageSize();

/** Asks for huge pages under [memory, memory + size); advice, which an older kernel ignores. */
void adviseHugePages(void* memory, std::size_t size);

/**
 * Faults in the whole pages within [memory, memory + size) for writing, in one call; false where
 * the kernel cannot (before Linux 5.14), when the writer faults them in as it writes.
 */
bool faultIn(void* memory, std::size_t size);

/**
 * Has the C library give every block of a megabyte or more (a file's bytes, libjpeg's larger
 * buffers) a mapping of its own that goes back to the system when the block is freed. By default
 * glibc raises that limit to the size of the largest block freed so far, after which blocks of a
 * picture file's size are carved from the per-thread arenas, which keep what is freed. Once, at
 * start-up: it changes how every later allocation is made.
 */
void mapLargeBlocksApart();

} // namespace pageMemory

} // namespace orvanta

#include "HugePages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

void AdviseHugePages(const void* data, std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    // Smaller blocks stay in the caches' reach anyway.
    if (data == nullptr || bytes < 2 * huge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    if (last <= first)
        return;
    void* at = reinterpret_cast<void*>(first);
    const std::size_t length = last - first;
    // Pages touched later come huge; the ones already there are gathered
    // into huge ones at once (kernels before 6.1 leave that to their daemon).
    madvise(at, length, MADV_HUGEPAGE);
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
    madvise(at, length, MADV_COLLAPSE);
#else
    (void)data;
    (void)bytes;
#endif
}

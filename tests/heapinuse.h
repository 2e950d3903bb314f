#pragma once

// The bytes the heap has handed out and not had back: unlike the process's
// size, this falls when memory is freed, whatever the allocator keeps.

#include <QtGlobal>

#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime (its header is not installed everywhere).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

inline std::optional<qint64> heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    return std::nullopt;
#endif
}

// The allocator setting of a benchmark run, for Zarn and its peer alike:
// with ZARN_BENCH_NO_MMAP set (to anything but 0), glibc malloc keeps every
// block in its heap and never gives memory back, so that a peer's large
// blocks are not mapped, faulted in and unmapped again every round (Zarn's
// pools never are). Set before the benchmarks' own static data is made.

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

__attribute__((constructor(101))) void chooseAllocatorSetting()
{
    const char* value = std::getenv("ZARN_BENCH_NO_MMAP");
    if (!value || !*value || std::strcmp(value, "0") == 0)
        return;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
}

} // namespace

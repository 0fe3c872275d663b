// The number of heap allocations made by the program so far (global operator new is replaced).
#ifndef ATSMS_BENCH_ALLOCATION_COUNT_H
#define ATSMS_BENCH_ALLOCATION_COUNT_H

#include <cstddef>

std::size_t AllocationCount();

#endif

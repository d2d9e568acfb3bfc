#pragma once
/// Counts the C++ allocations of a test program while switched on, to show that a frame
/// allocates nothing. Link allocation_counter.cpp into the program: it replaces the global
/// operator new and delete.

namespace test_support {

/// Allocations are counted while this is true.
extern bool countAllocations;
/// Allocations counted so far.
extern long allocations;

}  // namespace test_support

#pragma once

// Counts heap allocations made by the current thread while a scope is open.
// Linking tarnwick_alloc_counter replaces the global allocation functions
// (operator new and malloc/calloc/realloc), so allocations by C and C++ code
// alike are seen.

#include <cstddef>

namespace tarnwick::testing {

/// Allocations counted on this thread while at least one scope is open.
class AllocationScope {
  public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    std::size_t count() const;

  private:
    std::size_t start_;
};

}  // namespace tarnwick::testing

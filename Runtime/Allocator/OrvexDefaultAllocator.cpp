/*
 * Compiles the one instantiation that the header's extern template declaration refers to.
 */
#include "Runtime/Allocator/OrvexDefaultAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"

template class OrvexDefaultAllocator<LowLevelAllocator>;

/*
 * Forwards the library's requests to the C heap with sizes unchanged, so a failed allocation
 * reaches the library as null.
 */
#include "Runtime/Dynamics/ControllerManagerAllocator.h"

#include <cstdlib>

void* ControllerManagerAllocator::mallocDEBUG(std::size_t size, const char*, int)
{
    return std::malloc(size);
}

void* ControllerManagerAllocator::mallocDEBUG(std::size_t size, const char*, int, const char*, int)
{
    return std::malloc(size);
}

void* ControllerManagerAllocator::malloc(std::size_t size)
{
    // The std:: is needed: a bare malloc would name this member and recurse.
    return std::malloc(size);
}

void* ControllerManagerAllocator::malloc(std::size_t size, int)
{
    return std::malloc(size);
}

void* ControllerManagerAllocator::realloc(void* memory, std::size_t size)
{
    return std::realloc(memory, size);
}

void ControllerManagerAllocator::free(void* memory)
{
    std::free(memory);
}

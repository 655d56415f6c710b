#pragma once

#include "Runtime/Dynamics/PhysicsSDK.h"

// The character-controller library's allocator: every block comes from the
// C library (malloc, realloc, free), without a memory label, whatever debug
// file, line or type the library passes along. The integrity check does
// nothing.
class ControllerManagerAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(std::size_t size, const char* fileName, int line) override;
    void* mallocDEBUG(std::size_t size, const char* fileName, int line, const char* className, int type) override;
    void* malloc(std::size_t size) override;
    void* malloc(std::size_t size, int type) override;
    void* realloc(void* memory, std::size_t size) override;
    void free(void* memory) override;
    void checkDEBUG() override {}
};

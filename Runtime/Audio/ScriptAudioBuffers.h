#pragma once

// The two managed float arrays that scripts fill on the audio kit's mixer
// thread: the reader array of script-fed clips and the filter array of
// custom audio filters. Each is made once, pinned by a GC handle, and handed
// out with its element count set in place to what one block needs, so no
// block allocates. Made and destroyed on the main thread; the getters are
// called by the mixer thread, one block at a time.
//
// The element count is the pointer-sized length word just before the
// elements; its place is confirmed on a fresh array (it must hold the
// allocated count) before any array is kept. Each array has at least 2048
// elements, which puts it in the collector's large-object space, where a
// shortened length never lends the storage's tail to another object. The
// full length is restored before the handles are freed.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

class ScriptAudioBuffers
{
public:
    // Counts in floats. Without a running scripting runtime, or when the
    // length word cannot be confirmed, IsValid() is false and the getters
    // answer null.
    ScriptAudioBuffers(int readerSize, int filterSize);
    // Restores both lengths and frees both handles.
    ~ScriptAudioBuffers();
    ScriptAudioBuffers(const ScriptAudioBuffers&) = delete;
    ScriptAudioBuffers& operator=(const ScriptAudioBuffers&) = delete;

    bool IsValid() const { return m_Reader.array != nullptr && m_Filter.array != nullptr; }
    // The array holding count elements; null when count is negative or
    // larger than the size asked for at construction (an error is logged).
    MonoArray* GetReaderBuffer(int count);
    MonoArray* GetFilterBuffer(int count);

    int GetReaderSize() const { return m_Reader.size; }
    int GetFilterSize() const { return m_Filter.size; }
    // The handles, for tests that watch the arrays' lifetime.
    uint32_t GetReaderHandle() const { return m_Reader.handle; }
    uint32_t GetFilterHandle() const { return m_Filter.handle; }

private:
    struct Buffer
    {
        MonoArray* array = nullptr;
        uint32_t handle = 0;
        // What callers may ask for, and what was allocated (>= 2048).
        int size = 0;
        int allocated = 0;
    };
    void Make(Buffer& buffer, int size, void* elementClass);
    MonoArray* Resize(Buffer& buffer, int count, const char* which);
    void Release(Buffer& buffer);

    Buffer m_Reader;
    Buffer m_Filter;
};

#pragma once

// What the OpenAL Soft outputs share: a device with one context, and one
// streaming source with direct channels fed float blocks from a few buffers.
// The context is made current per thread (thread-local contexts keep the
// systems of a process apart): the AL objects are used on the mixer thread,
// and Close makes the context current on the closing thread.

#include <vector>

class AudioKitOpenALStream
{
public:
    ~AudioKitOpenALStream() { Close(); }

    // Takes an opened device (an ALCdevice) and makes its context with the
    // attributes (0-terminated, or null); false, with the device closed, when
    // the context cannot be made.
    bool Start(void* device, const int* attributes, int channels, int rate, int bufferCount);
    bool IsStarted() const { return m_Context != nullptr; }
    void* GetDevice() const { return m_Device; }
    void* GetContext() const { return m_Context; }
    // The streaming source, 0 before the first ReclaimPlayed made it.
    unsigned int GetSource() const { return m_Source; }
    // The device's mixing rate.
    int DeviceRate() const;

    // Moves the played buffers back to the free list; true when one is free.
    bool ReclaimPlayed();
    // Queues a block into a free buffer (ReclaimPlayed answered true) and
    // starts the source when it is not playing. Every played buffer left the
    // queue first: a source that ran dry and is started again would otherwise
    // play the buffers it already played once more. Where the device mixes on
    // a thread of its own, the caller holds the source paused from its
    // ReclaimPlayed to here, so that it cannot run dry in between.
    bool Queue(const float* block, int frames);
    void Close();

    // Clears the calling thread's current context. A thread that made one
    // current (the mixer, through its output or a reverb) calls it before it
    // ends: OpenAL Soft otherwise keeps that context referenced past the
    // thread and reports a possible leak.
    static void ReleaseThreadContext();

private:
    bool MakeSource();

    void* m_Device = nullptr;
    void* m_Context = nullptr;
    unsigned int m_Source = 0;
    std::vector<unsigned int> m_Buffers;
    std::vector<unsigned int> m_FreeBuffers;
    int m_Channels = 2;
    int m_Rate = 44100;
};

/*
 * Feeds float blocks to one OpenAL source through a small pool of buffers that circulate between a
 * free list and the source's queue. Start makes only the context; the first ReclaimPlayed makes
 * the source and buffers on its calling thread, so it has to come before Queue. Later
 * ReclaimPlayed calls collect played buffers, and Queue fills one and starts the source if needed.
 * Close tears down in reverse order and does nothing when repeated.
 */
#include "Runtime/Audio/Kit/AudioKitOpenALStream.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

bool AudioKitOpenALStream::Start(void* device, const int* attributes, int channels, int rate, int bufferCount)
{
    Close();
    m_Device = device;
    m_Context = alcCreateContext(static_cast<ALCdevice*>(device), attributes);
    if (m_Context == nullptr)
    {
        Close();
        return false;
    }
    m_Channels = channels;
    m_Rate = rate;
    // The zeros only set the pool's size; alGenBuffers writes the real names over them in
    // MakeSource.
    m_Buffers.assign(static_cast<size_t>(bufferCount), 0);
    return true;
}

int AudioKitOpenALStream::DeviceRate() const
{
    ALCint frequency = 0;
    alcGetIntegerv(static_cast<ALCdevice*>(m_Device), ALC_FREQUENCY, 1, &frequency);
    return frequency;
}

bool AudioKitOpenALStream::MakeSource()
{
    alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
    alGenSources(1, &m_Source);
    alGenBuffers(static_cast<ALsizei>(m_Buffers.size()), m_Buffers.data());
    alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    m_FreeBuffers = m_Buffers;
    return alGetError() == AL_NO_ERROR;
}

bool AudioKitOpenALStream::ReclaimPlayed()
{
    if (m_Context == nullptr)
        return false;
    if (m_Source == 0)
        return MakeSource();
    alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_Source, 1, &buffer);
        m_FreeBuffers.push_back(buffer);
    }
    return !m_FreeBuffers.empty();
}

bool AudioKitOpenALStream::Queue(const float* block, int frames)
{
    if (m_FreeBuffers.empty())
        return false;
    const ALuint buffer = m_FreeBuffers.back();
    m_FreeBuffers.pop_back();
    const ALenum format = m_Channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    // The size is in bytes: 1024 stereo frames take 1024 × 2 × 4 = 8192.
    alBufferData(buffer, format, block, frames * m_Channels * static_cast<int>(sizeof(float)), m_Rate);
    alSourceQueueBuffers(m_Source, 1, &buffer);
    ALint state = 0;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(m_Source);
    return alGetError() == AL_NO_ERROR;
}

void AudioKitOpenALStream::ReleaseThreadContext()
{
    if (alcGetThreadContext() != nullptr)
        alcSetThreadContext(nullptr);
}

void AudioKitOpenALStream::Close()
{
    if (m_Context != nullptr)
    {
        alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
        if (m_Source != 0)
        {
            alSourceStop(m_Source);
            // OpenAL refuses to delete a buffer that a source still holds, and a queue can be
            // detached only once the source is stopped.
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
            alDeleteBuffers(static_cast<ALsizei>(m_Buffers.size()), m_Buffers.data());
            m_Source = 0;
        }
        // The context is released from this thread before it is destroyed, and the device closes
        // last because it cannot close while it has contexts.
        alcSetThreadContext(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_Context));
        m_Context = nullptr;
    }
    if (m_Device != nullptr)
    {
        alcCloseDevice(static_cast<ALCdevice*>(m_Device));
        m_Device = nullptr;
    }
    m_FreeBuffers.clear();
}

#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

AudioKitLoopbackOutput::~AudioKitLoopbackOutput()
{
    Close();
}

int AudioKitLoopbackOutput::GetNumDrivers(int* count)
{
    *count = 1;
    return kAudioKitOK;
}

int AudioKitLoopbackOutput::GetDriverName(int index, std::string* name)
{
    if (index != 0)
        return kAudioKitErrInvalidParameter;
    *name = "Loopback";
    return kAudioKitOK;
}

int AudioKitLoopbackOutput::GetDriverSpeakerMode(int index, int* speakerMode)
{
    if (index != 0)
        return kAudioKitErrInvalidParameter;
    *speakerMode = kAudioKitSpeakerModeStereo;
    return kAudioKitOK;
}

int AudioKitLoopbackOutput::Open(int, int outputChannels, int, int* rate)
{
    if (*rate <= 0)
        *rate = 44100;
    m_Rate = *rate;
    m_Channels = outputChannels;
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr)
        return kAudioKitErrOutputInit;
    m_Device = device;
    const ALCint channels = m_Channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    if (alcIsRenderFormatSupportedSOFT(device, m_Rate, channels, ALC_FLOAT_SOFT) != ALC_TRUE)
    {
        Close();
        return kAudioKitErrOutputInit;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 channels,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 m_Rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr)
    {
        Close();
        return kAudioKitErrOutputInit;
    }
    m_Context = context;
    return kAudioKitOK;
}

int AudioKitLoopbackOutput::Write(const float* block, int frames, float* rendered)
{
    if (m_Context == nullptr)
        return kAudioKitErrNotReady;
    alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
    if (m_Source == 0)
    {
        alGenSources(1, &m_Source);
        alGenBuffers(2, m_Buffers);
        alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    // Rendering consumes exactly the block queued before it, so at most the
    // previous block's buffer waits to be unqueued.
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0)
    {
        ALuint done = 0;
        alSourceUnqueueBuffers(m_Source, 1, &done);
    }
    const ALuint buffer = m_Buffers[m_Next];
    m_Next = 1 - m_Next;
    const ALenum format = m_Channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    alBufferData(buffer, format, block, frames * m_Channels * static_cast<int>(sizeof(float)), m_Rate);
    alSourceQueueBuffers(m_Source, 1, &buffer);
    ALint state = 0;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(m_Source);
    if (alGetError() != AL_NO_ERROR)
        return kAudioKitErrInternal;
    alcRenderSamplesSOFT(static_cast<ALCdevice*>(m_Device), rendered, frames);
    return kAudioKitOK;
}

void AudioKitLoopbackOutput::Close()
{
    if (m_Context != nullptr)
    {
        alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
        if (m_Source != 0)
        {
            alSourceStop(m_Source);
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
            alDeleteBuffers(2, m_Buffers);
            m_Source = 0;
        }
        alcSetThreadContext(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_Context));
        m_Context = nullptr;
    }
    if (m_Device != nullptr)
    {
        alcCloseDevice(static_cast<ALCdevice*>(m_Device));
        m_Device = nullptr;
    }
}

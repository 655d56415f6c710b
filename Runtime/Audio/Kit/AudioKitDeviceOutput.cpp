#include "Runtime/Audio/Kit/AudioKitDeviceOutput.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
std::mutex gDeviceFactoryMutex;
AudioKitOutput::Factory gDeviceFactory;

ALCdevice* AsDevice(void* device)
{
    return static_cast<ALCdevice*>(device);
}
} // namespace

void AudioKitOutput::SetDeviceFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(gDeviceFactoryMutex);
    gDeviceFactory = std::move(factory);
}

std::unique_ptr<AudioKitOutput> AudioKitOutput::CreateDevice()
{
    {
        std::lock_guard<std::mutex> lock(gDeviceFactoryMutex);
        if (gDeviceFactory)
            return gDeviceFactory();
    }
    return std::make_unique<AudioKitDeviceOutput>();
}

AudioKitDeviceOutput::~AudioKitDeviceOutput()
{
    Close();
}

std::vector<std::string> AudioKitDeviceOutput::ReadDeviceList()
{
    std::vector<std::string> names;
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    // A list of strings ended by an empty one.
    for (const ALCchar* name = list; name != nullptr && *name != '\0'; name += std::strlen(name) + 1)
        names.emplace_back(name);
    return names;
}

int AudioKitDeviceOutput::GetNumDrivers(int* count)
{
    *count = static_cast<int>(ReadDeviceList().size());
    return kAudioKitOK;
}

int AudioKitDeviceOutput::GetDriverName(int index, std::string* name)
{
    const std::vector<std::string> names = ReadDeviceList();
    if (index < 0 || index >= static_cast<int>(names.size()))
        return kAudioKitErrInvalidParameter;
    *name = names[static_cast<size_t>(index)];
    return kAudioKitOK;
}

int AudioKitDeviceOutput::GetDriverSpeakerMode(int index, int* speakerMode)
{
    int count = 0;
    GetNumDrivers(&count);
    if (index < 0 || index >= count)
        return kAudioKitErrInvalidParameter;
    // OpenAL Soft 1.19 cannot report a device's layout.
    *speakerMode = kAudioKitSpeakerModeStereo;
    return kAudioKitOK;
}

int AudioKitDeviceOutput::Open(int driver, int outputChannels, int blockFrames, int* rate)
{
    const std::vector<std::string> names = ReadDeviceList();
    const char* name = nullptr;
    if (driver >= 0 && driver < static_cast<int>(names.size()))
        name = names[static_cast<size_t>(driver)].c_str();
    else if (!names.empty())
        return kAudioKitErrInvalidParameter;
    m_Device = alcOpenDevice(name);
    if (m_Device == nullptr)
        return kAudioKitErrOutputInit;
    m_Context = alcCreateContext(AsDevice(m_Device), nullptr);
    if (m_Context == nullptr)
    {
        Close();
        return kAudioKitErrOutputInit;
    }
    ALCint frequency = 0;
    alcGetIntegerv(AsDevice(m_Device), ALC_FREQUENCY, 1, &frequency);
    m_Rate = frequency > 0 ? frequency : 44100;
    *rate = m_Rate;
    m_Channels = outputChannels;
    m_BlockFrames = blockFrames;
    m_Interrupted = false;
    return kAudioKitOK;
}

bool AudioKitDeviceOutput::MakeSource()
{
    // The AL objects belong to this system's context, current on the mixer
    // thread only (thread-local contexts keep systems apart).
    alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
    alGenSources(1, &m_Source);
    alGenBuffers(4, m_Buffers);
    alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    m_FreeBuffers.assign(m_Buffers, m_Buffers + 4);
    return alGetError() == AL_NO_ERROR;
}

void AudioKitDeviceOutput::ReclaimProcessed()
{
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_Source, 1, &buffer);
        m_FreeBuffers.push_back(buffer);
    }
}

int AudioKitDeviceOutput::Write(const float* block, int frames, float*)
{
    if (m_Context == nullptr)
        return kAudioKitErrNotReady;
    if (m_Source == 0 && !MakeSource())
        return kAudioKitErrOutputInit;
    // Every played buffer leaves the queue before a new one joins it: a
    // source that ran dry and is started again would otherwise play the
    // buffers it already played once more.
    ReclaimProcessed();
    // Wait for the device to finish a buffer, a quarter block at a time.
    const auto nap = std::chrono::microseconds(static_cast<long long>(250000.0 * m_BlockFrames / m_Rate) + 1);
    while (m_FreeBuffers.empty())
    {
        if (m_Interrupted)
            return kAudioKitOK;
        std::this_thread::sleep_for(nap);
        ReclaimProcessed();
    }
    const ALuint buffer = m_FreeBuffers.back();
    m_FreeBuffers.pop_back();
    const ALenum format = m_Channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    alBufferData(buffer, format, block, frames * m_Channels * static_cast<int>(sizeof(float)), m_Rate);
    alSourceQueueBuffers(m_Source, 1, &buffer);
    ALint state = 0;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(m_Source);
    return alGetError() == AL_NO_ERROR ? kAudioKitOK : kAudioKitErrInternal;
}

void AudioKitDeviceOutput::Close()
{
    if (m_Context != nullptr)
    {
        alcSetThreadContext(static_cast<ALCcontext*>(m_Context));
        if (m_Source != 0)
        {
            alSourceStop(m_Source);
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
            alDeleteBuffers(4, m_Buffers);
            m_Source = 0;
        }
        alcSetThreadContext(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_Context));
        m_Context = nullptr;
    }
    if (m_Device != nullptr)
    {
        alcCloseDevice(AsDevice(m_Device));
        m_Device = nullptr;
    }
}

#include "Runtime/Audio/Kit/AudioKitDeviceOutput.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

// Its error handling only (va_list from <cstdarg>). ALSA 1.2.8 declares the
// thread-local handler outside the header's extern "C" block.
extern "C" {
#include <alsa/error.h>
}

namespace
{
std::mutex gDeviceFactoryMutex;
AudioKitOutput::Factory gDeviceFactory;

void DropAlsaMessage(const char*, int, const char*, int, const char*, va_list)
{
}

// OpenAL Soft opens its ALSA devices through libasound, which prints every
// step of a failed open to standard error (nine lines without a sound card).
// While a device opens, the opening thread's ALSA messages are dropped: a
// failure comes back as the kit's result, and its caller reports it.
class QuietAlsaOnThisThread
{
public:
    QuietAlsaOnThisThread() : m_Previous(snd_lib_error_set_local(&DropAlsaMessage)) {}
    ~QuietAlsaOnThisThread() { snd_lib_error_set_local(m_Previous); }
    QuietAlsaOnThisThread(const QuietAlsaOnThisThread&) = delete;
    QuietAlsaOnThisThread& operator=(const QuietAlsaOnThisThread&) = delete;

private:
    snd_local_error_handler_t m_Previous;
};

ALCdevice* OpenDeviceQuietly(const char* name)
{
    QuietAlsaOnThisThread quiet;
    return alcOpenDevice(name);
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
    ALCdevice* device = OpenDeviceQuietly(name);
    if (device == nullptr)
        return kAudioKitErrOutputInit;
    ALCint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    m_Rate = frequency > 0 ? frequency : 44100;
    if (!m_Stream.Start(device, nullptr, outputChannels, m_Rate, 4))
        return kAudioKitErrOutputInit;
    *rate = m_Rate;
    m_BlockFrames = blockFrames;
    m_Interrupted = false;
    return kAudioKitOK;
}

int AudioKitDeviceOutput::Write(const float* block, int frames, float*)
{
    if (!m_Stream.IsStarted())
        return kAudioKitErrNotReady;
    // Wait for the device to play a buffer, a quarter block at a time.
    const auto nap = std::chrono::microseconds(static_cast<long long>(250000.0 * m_BlockFrames / m_Rate) + 1);
    while (!m_Stream.ReclaimPlayed())
    {
        if (m_Interrupted)
            return kAudioKitOK;
        std::this_thread::sleep_for(nap);
    }
    // The device thread mixes on its own: between the reclaim above and the
    // queueing it can finish the last block and stop the source, and Queue
    // would then start it again from the blocks it had already played. Paused
    // (the pause waits for a mix in progress) the source stands still, so the
    // second reclaim gives back exactly what it played: its whole queue when
    // it had run dry, the blocks before the one it is on otherwise. Queue plays
    // it on. A stopped source stays stopped when paused.
    alSourcePause(m_Stream.GetSource());
    m_Stream.ReclaimPlayed();
    return m_Stream.Queue(block, frames) ? kAudioKitOK : kAudioKitErrInternal;
}

/*
 * Opens a loopback device for the stream and makes each Write one synchronous round: take back the
 * played buffers, queue the block, render as many frames into the caller's buffer. Open must
 * succeed first, as Write refuses until the stream is started. A single driver is offered, at
 * index 0.
 */
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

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
    // A rate above zero stays as the caller asked; zero or less becomes 44100, and the caller
    // reads the chosen rate back through the pointer.
    if (*rate <= 0)
        *rate = 44100;
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr)
        return kAudioKitErrOutputInit;
    const ALCint channels = outputChannels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    if (alcIsRenderFormatSupportedSOFT(device, *rate, channels, ALC_FLOAT_SOFT) != ALC_TRUE)
    {
        // The stream has not been given the device yet, so this path closes it itself.
        alcCloseDevice(device);
        return kAudioKitErrOutputInit;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 channels,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 *rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    // Two buffers: rendering consumes exactly the block queued before it.
    return m_Stream.Start(device, attributes, outputChannels, *rate, 2) ? kAudioKitOK : kAudioKitErrOutputInit;
}

int AudioKitLoopbackOutput::Write(const float* block, int frames, float* rendered)
{
    if (!m_Stream.IsStarted())
        return kAudioKitErrNotReady;
    // A failed reclaim queues nothing, and a failed queue renders nothing, so rendered is left
    // untouched on both errors.
    if (!m_Stream.ReclaimPlayed() || !m_Stream.Queue(block, frames))
        return kAudioKitErrInternal;
    alcRenderSamplesSOFT(static_cast<ALCdevice*>(m_Stream.GetDevice()), rendered, frames);
    return kAudioKitOK;
}

#pragma once

// Where the audio kit's mixed blocks go. The system asks its output for the
// driver list before init, opens it at init and hands it one block at a time
// from its mixer thread; the output paces the mixer (a device by its queue,
// the no-sound output by the clock) or, mixing on request, returns what it
// rendered.

#include <functional>
#include <memory>
#include <string>

class AudioKitOutput
{
public:
    virtual ~AudioKitOutput() = default;

    virtual int GetNumDrivers(int* count) = 0;
    virtual int GetDriverName(int index, std::string* name) = 0;
    // The speaker mode the driver reports.
    virtual int GetDriverSpeakerMode(int index, int* speakerMode) = 0;
    // Opens a driver for interleaved float blocks of blockFrames frames with
    // outputChannels channels; *rate is the rate asked for (0: the driver's)
    // and comes back as the rate in use.
    virtual int Open(int driver, int outputChannels, int blockFrames, int* rate) = 0;
    // Mixer thread: takes one block, waiting as long as the output paces it;
    // rendered (outputs that mix on request) receives the output's rendering.
    virtual int Write(const float* block, int frames, float* rendered) = 0;
    // Ends a pacing wait in Write at once, from another thread (before close).
    virtual void Interrupt() {}
    virtual void Close() = 0;
    // True when the mixer mixes only the blocks a caller asks for.
    virtual bool MixesOnRequest() const { return false; }

    // Called on the output's own initiative when its device list changed.
    void SetDeviceListChangedHandler(std::function<void()> handler) { m_DeviceListChanged = std::move(handler); }

    using Factory = std::function<std::unique_ptr<AudioKitOutput>()>;
    // Replaces the device output of systems created afterwards (tests; an
    // empty factory restores OpenAL Soft's device).
    static void SetDeviceFactory(Factory factory);
    static std::unique_ptr<AudioKitOutput> CreateDevice();

protected:
    void RaiseDeviceListChanged()
    {
        if (m_DeviceListChanged)
            m_DeviceListChanged();
    }

private:
    std::function<void()> m_DeviceListChanged;
};

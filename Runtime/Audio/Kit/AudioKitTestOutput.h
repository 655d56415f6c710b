#pragma once

// A scripted output for start-up tests: the drivers, their speaker modes and
// the failures a test asks for; blocks are taken at once and dropped. Install
// it with AudioKitOutput::SetDeviceFactory. The script is shared, so a test
// can change it and raise a device-list change after the system took it.

#include "Runtime/Audio/Kit/AudioKitOutput.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioKitTestOutput : public AudioKitOutput
{
public:
    struct Driver
    {
        std::string name;
        int speakerMode = 2;
        // The result Open answers (0 opens).
        int openResult = 0;
    };
    struct Script
    {
        std::mutex mutex;
        std::vector<Driver> drivers;
        // The result GetNumDrivers answers (0 lists the drivers).
        int driverCountResult = 0;
        int rate = 44100;
        int opened = -1;
        // The live output, for RaiseDeviceListChanged.
        AudioKitTestOutput* output = nullptr;
    };

    explicit AudioKitTestOutput(std::shared_ptr<Script> script);
    ~AudioKitTestOutput() override;
    int GetNumDrivers(int* count) override;
    int GetDriverName(int index, std::string* name) override;
    int GetDriverSpeakerMode(int index, int* speakerMode) override;
    int Open(int driver, int outputChannels, int blockFrames, int* rate) override;
    int Write(const float*, int, float*) override { return 0; }
    void Close() override {}

    // Raises the system callback's device-list-changed (type 0) on the
    // calling thread, for the output the script's system took.
    static void RaiseDeviceListChanged(const std::shared_ptr<Script>& script);

private:
    std::shared_ptr<Script> m_Script;
};

/*
 * Plays the part of an output device from a script that the test and the output share. Queries and
 * Open answer from the script under its mutex, and Open writes back which driver was opened. The
 * constructor registers the output in the script and the destructor withdraws it, so
 * RaiseDeviceListChanged can find its target.
 */
#include "Runtime/Audio/Kit/AudioKitTestOutput.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"

AudioKitTestOutput::AudioKitTestOutput(std::shared_ptr<Script> script) : m_Script(std::move(script))
{
    std::lock_guard<std::mutex> lock(m_Script->mutex);
    m_Script->output = this;
}

AudioKitTestOutput::~AudioKitTestOutput()
{
    std::lock_guard<std::mutex> lock(m_Script->mutex);
    // A later output may have registered in the same script, and its entry must survive this one's
    // end.
    if (m_Script->output == this)
        m_Script->output = nullptr;
}

int AudioKitTestOutput::GetNumDrivers(int* count)
{
    std::lock_guard<std::mutex> lock(m_Script->mutex);
    if (m_Script->driverCountResult != kAudioKitOK)
        return m_Script->driverCountResult;
    *count = static_cast<int>(m_Script->drivers.size());
    return kAudioKitOK;
}

int AudioKitTestOutput::GetDriverName(int index, std::string* name)
{
    std::lock_guard<std::mutex> lock(m_Script->mutex);
    if (index < 0 || index >= static_cast<int>(m_Script->drivers.size()))
        return kAudioKitErrInvalidParameter;
    *name = m_Script->drivers[static_cast<size_t>(index)].name;
    return kAudioKitOK;
}

int AudioKitTestOutput::GetDriverSpeakerMode(int index, int* speakerMode)
{
    std::lock_guard<std::mutex> lock(m_Script->mutex);
    if (index < 0 || index >= static_cast<int>(m_Script->drivers.size()))
        return kAudioKitErrInvalidParameter;
    *speakerMode = m_Script->drivers[static_cast<size_t>(index)].speakerMode;
    return kAudioKitOK;
}

int AudioKitTestOutput::Open(int driver, int, int, int* rate)
{
    std::lock_guard<std::mutex> lock(m_Script->mutex);
    // An index outside the list, such as -1, has no scripted failure and opens. A failed open
    // leaves opened and rate unchanged.
    if (driver >= 0 && driver < static_cast<int>(m_Script->drivers.size()))
    {
        const int result = m_Script->drivers[static_cast<size_t>(driver)].openResult;
        if (result != kAudioKitOK)
            return result;
    }
    m_Script->opened = driver;
    *rate = m_Script->rate;
    return kAudioKitOK;
}

void AudioKitTestOutput::RaiseDeviceListChanged(const std::shared_ptr<Script>& script)
{
    AudioKitTestOutput* output;
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        output = script->output;
    }
    // Raised with the mutex released: it is not recursive, and a callback that lists the drivers
    // locks it again.
    if (output != nullptr)
        output->AudioKitOutput::RaiseDeviceListChanged();
}

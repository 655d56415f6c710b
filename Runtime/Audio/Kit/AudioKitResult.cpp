/*
 * Turns a result code into fixed English text by searching a small table.
 */
#include "Runtime/Audio/Kit/AudioKitResult.h"

namespace
{
struct AudioKitResultText
{
    int code;
    const char* text;
};

// Rows are matched by their code, so their order is free. A code added to the enum without a row
// here reads as "Unknown error."
const AudioKitResultText kAudioKitResultTexts[] = {
    {kAudioKitOK, "No errors."},
    {kAudioKitErrInternal, "An error occurred inside the audio kit."},
    {kAudioKitErrInvalidParameter, "An invalid parameter was passed to this function."},
    {kAudioKitErrFormat, "The sound description cannot be right (channel count, frequency or sample format)."},
    {kAudioKitErrNotReady, "The audio system is not initialized."},
    {kAudioKitErrAlreadyInitialized, "This call is only valid before the audio system is initialized."},
    {kAudioKitErrOutputInit, "The output device could not be opened."},
    {kAudioKitErrOutputDrivers, "The output driver list could not be read."},
    {kAudioKitErrNoFreeChannel, "Every channel is busy with a sound of higher importance."},
    {kAudioKitErrFileNotFound, "The sound file was not found."},
    {kAudioKitErrFileRead, "The sound file could not be read."},
    {kAudioKitErrNeedsSample, "This operation needs a decompressed sample, not a stream or compressed sample."},
    {kAudioKitErrUnsupportedType, "The DSP type is not supported."},
    {kAudioKitErrMemory, "Not enough memory."},
    {kAudioKitErrLockedByCaller, "This call would wait for the mixer while the caller holds the DSP lock."},
    {kAudioKitErrFileEnd, "The position lies past the end of the sound."},
    {kAudioKitErrUnsupportedFormat, "Unsupported file or audio format."},
    {kAudioKitErrInvalidHandle, "An invalid object handle was used."},
};
} // namespace

// The search compares codes instead of using them as an index, because the numbers jump from 15 to
// 25 and then to 36. The returned text is a string literal: it stays valid for the whole run and
// the caller must not free it.
const char* AudioKitErrorString(int result)
{
    for (const AudioKitResultText& entry : kAudioKitResultTexts)
        if (entry.code == result)
            return entry.text;
    return "Unknown error.";
}

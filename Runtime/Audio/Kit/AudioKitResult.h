#pragma once

// Result codes of every audio kit operation. 0 is success. Unsupported format
// (25) and invalid handle (36) keep the numbers the engine's audio components
// test for; the others are the kit's own.
enum AudioKitResult
{
    kAudioKitOK = 0,
    kAudioKitErrInternal = 1,
    kAudioKitErrInvalidParameter = 2,
    kAudioKitErrFormat = 3,
    kAudioKitErrNotReady = 4,
    kAudioKitErrAlreadyInitialized = 5,
    kAudioKitErrOutputInit = 6,
    kAudioKitErrOutputDrivers = 7,
    kAudioKitErrNoFreeChannel = 8,
    kAudioKitErrFileNotFound = 9,
    kAudioKitErrFileRead = 10,
    kAudioKitErrNeedsSample = 11,
    kAudioKitErrUnsupportedType = 12,
    kAudioKitErrMemory = 13,
    kAudioKitErrLockedByCaller = 14,
    kAudioKitErrFileEnd = 15,
    kAudioKitErrUnsupportedFormat = 25,
    kAudioKitErrInvalidHandle = 36,
};

// The text for a result code; "Unknown error." for a code outside the table.
const char* AudioKitErrorString(int result);

#pragma once

// Makes chosen kit operations fail with a chosen result, so that tests can
// reach the error paths of the kit's callers (start-up above all) that no
// real output produces. Nothing is injected unless a test asks; a result of
// 0 clears the step again.

enum class AudioKitInjectedStep
{
    SetOutput,
    GetDriverCaps,
    SetCallback,
    Set3DRolloffCallback,
    GetMasterChannelGroup,
    CreateChannelGroup,
    Count
};

void AudioKitInjectFailure(AudioKitInjectedStep step, int result);
void AudioKitClearInjectedFailures();
// The result the step is made to answer; 0 when none is injected.
int AudioKitInjectedFailure(AudioKitInjectedStep step);

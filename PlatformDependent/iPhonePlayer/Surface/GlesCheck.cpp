/*
 * Reads one GL error after a call and prints it with the caller's place; without a loaded error
 * entry it does nothing.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"

#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Utilities/PrintConsole.h"

void CheckGlesError(const char* file, int line)
{
    const GlesApi& api = GetGlesApi();
    if (api.GetError == nullptr)
        return;
    const uint32_t error = api.GetError();
    if (error != GlesEnum::kNoError)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

/*
 * Hands out one shared DeviceState, built on the first call.
 */
#include "PlatformDependent/iPhonePlayer/DeviceState.h"

DeviceState& GetDeviceState()
{
    static DeviceState state;
    return state;
}

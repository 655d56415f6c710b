/*
 * Holds the one host table, built empty on first use.
 */
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"

SurfaceHost& GetSurfaceHost()
{
    static SurfaceHost host;
    return host;
}

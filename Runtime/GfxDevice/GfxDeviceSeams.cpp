/*
 * Holds the one process-wide seam table, created on first use.
 */
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

GfxDeviceSeams& GetGfxDeviceSeams()
{
    static GfxDeviceSeams seams;
    return seams;
}

/*
 * Zeroes, saves and adds to the frame counters, and supplies the nanosecond clock. Resetting and
 * saving both go through one field-by-field copy, so a per-frame counter missing from that list is
 * neither zeroed nor saved.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <ctime>

UInt64 GetGfxTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication, so that a 32-bit seconds type cannot overflow.
    return UInt64(now.tv_sec) * 1000000000ull + UInt64(now.tv_nsec);
}

void GfxDeviceStats::ResetFrame()
{
    // A default-made record supplies the zeros; screen size, memory figures and frame times are
    // not copied, so they survive.
    const GfxDeviceStats cleared;
    CopyFrameFields(cleared);
}

void GfxDeviceStats::CopyFrameFields(const GfxDeviceStats& source)
{
    renderTargetSwitches = source.renderTargetSwitches;
    vertexBufferUploads = source.vertexBufferUploads;
    vertexBufferUploadBytes = source.vertexBufferUploadBytes;
    indexBufferUploads = source.indexBufferUploads;
    indexBufferUploadBytes = source.indexBufferUploadBytes;
    drawCalls = source.drawCalls;
    triangles = source.triangles;
    primitives = source.primitives;
    vertices = source.vertices;
    batches = source.batches;
    batchedDrawCalls = source.batchedDrawCalls;
    batchedTriangles = source.batchedTriangles;
    batchedVertices = source.batchedVertices;
    drawTicks = source.drawTicks;
    batchTicks = source.batchTicks;
    unusedCounterA = source.unusedCounterA;
    unusedCounterB = source.unusedCounterB;
    unusedCounterC = source.unusedCounterC;
    unusedTicks = source.unusedTicks;
    clearTicks = source.clearTicks;
}

void GfxDeviceStats::CopySavedFields(const GfxDeviceStats& source)
{
    CopyFrameFields(source);
    accumulatedFrameTime = source.accumulatedFrameTime;
    unusedWord = source.unusedWord;
}

void GfxDeviceStats::AddDrawCall(int triangleCount, int vertexCount, int indexCount, bool strip, UInt64 ticks)
{
    ++drawCalls;
    triangles += triangleCount;
    vertices += vertexCount;
    drawTicks += ticks;
    // When indices are given, primitives follow them: 5 indices count 3 as a strip and 1 as a
    // list, while a strip of 1 index is clamped to 0.
    if (indexCount <= 0)
        primitives += triangleCount;
    else if (strip)
        primitives += std::max(indexCount - 2, 0);
    else
        primitives += indexCount / 3;
}

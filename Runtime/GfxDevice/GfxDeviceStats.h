#pragma once

// Counters of what the graphics code did in a frame. The device base keeps a
// current record and a saved copy; every writer adds to the current record of
// the process-wide device, main thread only. Fields 1 to 20 (render-target
// switches to clear ticks) form the per-frame part that ResetFrame zeroes.

#include "Runtime/BaseClasses/BaseTypes.h"

// Ticks of the monotonic clock, in nanoseconds.
UInt64 GetGfxTicks();

struct GfxDeviceStats
{
    // Per-frame part.
    int renderTargetSwitches = 0;
    int vertexBufferUploads = 0;
    int vertexBufferUploadBytes = 0;
    int indexBufferUploads = 0;
    int indexBufferUploadBytes = 0;
    int drawCalls = 0;
    int triangles = 0;
    int primitives = 0;
    int vertices = 0;
    int batches = 0;
    int batchedDrawCalls = 0;
    int batchedTriangles = 0;
    int batchedVertices = 0;
    UInt64 drawTicks = 0;
    UInt64 batchTicks = 0;
    int unusedCounterA = 0;
    int unusedCounterB = 0;
    int unusedCounterC = 0;
    UInt64 unusedTicks = 0;
    UInt64 clearTicks = 0;

    int screenWidth = 64;
    int screenHeight = 64;
    int antialiasing = 0;
    // width × height × (4 + (4 + 4) × max(antialiasing, 1)).
    int screenBytes = 64 * 64 * (4 + (4 + 4) * 1);
    int renderTextureBytes = 0;
    double frameStartTime = 0.0;
    float accumulatedFrameTime = 0.0F;
    int unusedWord = 0;
    bool insideFrame = false;

    // Zeroes the per-frame part.
    void ResetFrame();
    // Copies the per-frame part, the accumulated frame time and the word
    // after it from source.
    void CopySavedFields(const GfxDeviceStats& source);
    // Copies the per-frame part only.
    void CopyFrameFields(const GfxDeviceStats& source);

    // One draw: a draw call, its triangles, vertices and ticks, and its
    // primitives: indices - 2 for a strip, indices / 3 for a list, the
    // triangle count when no indices are given (indexCount 0).
    void AddDrawCall(int triangleCount, int vertexCount, int indexCount, bool strip, UInt64 ticks);
};

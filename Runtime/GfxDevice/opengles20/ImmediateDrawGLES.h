#pragma once

struct GfxDeviceStats;

// The draw that ends an immediate-mode batch on both OpenGL ES devices, from
// the vertex arrays the device set up: count vertices of the primitive type
// (0 triangles, 1 triangle strip, 2 quads, 3 lines), quads as two triangles
// each through the quad index table at quadIndices (an offset into the bound
// element buffer, or client memory). One draw call with its triangles goes
// into stats; an unknown type draws and counts nothing.
void DrawImmediateGLES(int type, int count, const void* quadIndices, GfxDeviceStats& stats);

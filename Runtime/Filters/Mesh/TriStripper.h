#pragma once

// Triangle strips and triangle lists. A strip s[0..n-1] has n - 2 candidate
// triangles; candidate k is (s[k], s[k+1], s[k+2]) when k is even and
// (s[k+1], s[k], s[k+2]) when k is odd. A candidate with a repeated index is
// degenerate and no triangle, which is how separate strips are joined into one.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// A list of 32-bit indices under the geometry scratch label.
typedef dynamic_array<UInt32> TriangleIndices32;

// The candidates of the strip whose three indices all differ; 0 below three
// indices.
int CountTrianglesInStrip(const UInt16* strip, int indexCount);
// Writes three indices per triangle of the strip, in strip order and with the
// strip's winding. out holds 3 x CountTrianglesInStrip indices.
void Destripify(const UInt16* strip, int indexCount, UInt16* out);
void Destripify32(const UInt16* strip, int indexCount, UInt32* out);
// Appends the strip's triangles to list, after what it holds.
void AppendStripAsTriangles(const UInt16* strip, int indexCount, TriangleIndices32& list);
// Builds one strip covering every whole triangle of the list (trailing
// indices ignored). 1 and the strip in out (its contents replaced) on success;
// 0 with out untouched when there is no triangle, an edge has more than two
// triangles or memory runs out.
int Stripify(const UInt32* triangles, int indexCount, TriangleIndices32& out);

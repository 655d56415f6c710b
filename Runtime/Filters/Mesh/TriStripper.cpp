/*
 * Converts between triangle strips and triangle lists. Counting and expanding apply the same test
 * for repeated indices, so the count gives the exact room the expansion fills. The other direction
 * has a StripBuilder compute one joined strip and copies it out while the builder, which owns that
 * memory, is still alive.
 */
#include "Runtime/Filters/Mesh/TriStripper.h"

#include "Runtime/Filters/Mesh/StripBuilder.h"

namespace
{
template <class Index> void DestripifyTo(const UInt16* strip, int indexCount, Index* out)
{
    for (int k = 0; k + 2 < indexCount; ++k)
    {
        const UInt16 a = strip[k];
        const UInt16 b = strip[k + 1];
        const UInt16 c = strip[k + 2];
        if (a == b || a == c || b == c)
            continue;
        // Parity follows the position in the strip, and skipped degenerates count too. Strip 0 1 2
        // 3 gives 0 1 2 and then 2 1 3.
        if (k & 1)
        {
            *out++ = b;
            *out++ = a;
        }
        else
        {
            *out++ = a;
            *out++ = b;
        }
        *out++ = c;
    }
}
} // namespace

int CountTrianglesInStrip(const UInt16* strip, int indexCount)
{
    int count = 0;
    for (int k = 0; k + 2 < indexCount; ++k)
    {
        const UInt16 a = strip[k];
        const UInt16 b = strip[k + 1];
        const UInt16 c = strip[k + 2];
        if (a != b && a != c && b != c)
            ++count;
    }
    return count;
}

void Destripify(const UInt16* strip, int indexCount, UInt16* out)
{
    DestripifyTo(strip, indexCount, out);
}

void Destripify32(const UInt16* strip, int indexCount, UInt32* out)
{
    DestripifyTo(strip, indexCount, out);
}

void AppendStripAsTriangles(const UInt16* strip, int indexCount, TriangleIndices32& list)
{
    const std::size_t added = std::size_t(CountTrianglesInStrip(strip, indexCount)) * 3;
    const std::size_t first = list.size();
    list.resize_uninitialized(first + added);
    // The pointer is taken after the resize, which may move the list's storage. Every new element
    // is written here.
    Destripify32(strip, indexCount, list.data() + first);
}

int Stripify(const UInt32* triangles, int indexCount, TriangleIndices32& out)
{
    const int triangleCount = indexCount / 3;
    if (triangleCount <= 0)
        return 0;
    StripBuilder builder;
    StripBuilderResult result;
    if (!builder.BuildAdjacency(UInt32(triangleCount), nullptr, triangles) || !builder.Build(result))
        return 0;
    const UInt32 length = result.stripLengths[0];
    out.clear();
    out.resize_uninitialized(length);
    for (UInt32 i = 0; i < length; ++i)
        out[i] = result.stripIndices[i];
    return 1;
}

#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

// A terrain's height samples as navigation reads them. Samples are signed
// 16-bit values stored x-major (sample (x, z) at index x * height + z); the
// scale gives the world size of one cell in x and z and, in y, the world
// height that the sample value 32766 stands for.
class Heightmap
{
public:
    // The value that maps to the full scale.y.
    static constexpr float kMaxSampleValue = 32766.0F;

    Heightmap() = default;
    Heightmap(std::vector<SInt16> samples, int width, int height, const Vector3f& scale);

    // Whether any sample can be read: width and height of at least 1 and at
    // least width * height samples. A map that fails this gives no height.
    bool IsSampleable() const;

    // ((width - 1) * scale.x, scale.y, (height - 1) * scale.z), world units.
    Vector3f GetSize() const;
    // The sample at (x, z) with both clamped into the map, in world units
    // (sample * scale.y / 32766); 0 for a map that is not sampleable.
    float GetHeight(int x, int z) const;
    // The height at normalised (u, v), each clamped to 0 ... 1 (not a number
    // counts as 0), interpolated over the cell's two triangles, split along
    // the diagonal from (ix, iz) to (ix + 1, iz + 1).
    float GetInterpolatedHeight(float u, float v) const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const Vector3f& GetScale() const { return m_Scale; }
    const std::vector<SInt16>& GetSamples() const { return m_Samples; }

private:
    std::vector<SInt16> m_Samples;
    int m_Width = 0;
    int m_Height = 0;
    Vector3f m_Scale;
};

/*
 * Turns a grid of signed 16-bit samples into world heights, at a grid point or between points.
 * GetInterpolatedHeight picks the cell and blends corners fetched through GetHeight, whose
 * clamping keeps corners past the last row or column on the edge sample.
 */
#include "Runtime/NavMesh/Heightmap.h"

#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <utility>

Heightmap::Heightmap(std::vector<SInt16> samples, int width, int height, const Vector3f& scale)
    : m_Samples(std::move(samples)), m_Width(width), m_Height(height), m_Scale(scale)
{
}

bool Heightmap::IsSampleable() const
{
    if (m_Width < 1 || m_Height < 1)
        return false;
    // Both sizes are positive by now, and the 64-bit product cannot wrap to a small count that
    // would pass.
    return UInt64(m_Samples.size()) >= UInt64(m_Width) * UInt64(m_Height);
}

Vector3f Heightmap::GetSize() const
{
    // In 64 bits: a damaged width or height of INT_MIN must not overflow.
    return Vector3f(float(SInt64(m_Width) - 1) * m_Scale.x, m_Scale.y, float(SInt64(m_Height) - 1) * m_Scale.z);
}

float Heightmap::GetHeight(int x, int z) const
{
    if (!IsSampleable())
        return 0.0F;
    x = std::clamp(x, 0, m_Width - 1);
    z = std::clamp(z, 0, m_Height - 1);
    const UInt64 index = UInt64(x) * UInt64(m_Height) + UInt64(z);
    return float(m_Samples[size_t(index)]) * m_Scale.y / kMaxSampleValue;
}

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    if (!IsSampleable())
        return 0.0F;
    float fx = Clamp01(u) * float(m_Width - 1);
    // At u = 1 this is the last column with fraction 0, so the clamped neighbour adds nothing.
    const int ix = int(fx);
    fx -= float(ix);
    float fz = Clamp01(v) * float(m_Height - 1);
    const int iz = int(fz);
    fz -= float(iz);

    const float corner = GetHeight(ix, iz);
    // For fx = 0.75, fz = 0.25 and heights 0 at the corner, 4 at (ix + 1, iz) and 10 at the
    // opposite corner: 0.75 * 4 + 0.25 * 6 = 4.5.
    if (fx > fz)
        return corner + fx * (GetHeight(ix + 1, iz) - corner) +
               fz * (GetHeight(ix + 1, iz + 1) - GetHeight(ix + 1, iz));
    return corner + fx * (GetHeight(ix + 1, iz + 1) - GetHeight(ix, iz + 1)) + fz * (GetHeight(ix, iz + 1) - corner);
}

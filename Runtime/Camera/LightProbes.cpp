#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below these the quadratic sweep degrades to a line, and the line to t = 0.
constexpr double kQuadraticEpsilon = 0.00001;

// The real root of t^3 + A t^2 + B t + C = 0 (Cardano, in doubles).
double SolveSweepCubic(double a, double b, double c)
{
    const double e = a / 3.0;
    const double f = b / 3.0 - e * e;
    const double g = e * e * e - b * e / 2.0 + c / 2.0;
    const double h = f * f * f + g * g;
    if (h >= 0.0)
    {
        double i = std::cbrt(std::sqrt(h) - g);
        // With f = 0 and g >= 0 that root of the resolvent is 0 and f / i
        // would be 0 / 0: the other root of the same quadratic serves; when
        // that is 0 too (a triple root) f / i counts as 0.
        if (i == 0.0)
            i = std::cbrt(-std::sqrt(h) - g);
        const double quotient = i != 0.0 ? f / i : 0.0;
        return i - quotient - e;
    }
    const double r = std::sqrt(-f * f * f);
    const double i = std::cbrt(r);
    // Rounding can put the cosine just outside [-1, 1].
    const double cosine = std::clamp(-g / r, -1.0, 1.0);
    return std::cos(std::acos(cosine) / 3.0) * (i - f / i) - e;
}

// A t^2 + B t + C = 0.
double SolveSweepQuadratic(double a, double b, double c)
{
    if (std::fabs(a) < kQuadraticEpsilon)
        return std::fabs(b) > kQuadraticEpsilon ? -c / b : 0.0;
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return 0.0;
    return (std::sqrt(discriminant) - b) / (2.0 * a);
}

// Twice the signed area of triangle (p, q, r) in the plane of axes u, v.
float SignedArea(const Vector3f& p, const Vector3f& q, const Vector3f& r, int u, int v)
{
    return (q[u] - p[u]) * (r[v] - p[v]) - (q[v] - p[v]) * (r[u] - p[u]);
}

void CellWeights(const LightProbes& probes, const ProbeCell& cell, const Vector3f& position, float weights[4], float& t)
{
    if (cell.IsOuter())
        cell.OuterWeights(probes, position, weights, t);
    else
        cell.InnerWeights(probes, position, weights);
}

bool IsIndexIn(int index, size_t count)
{
    return index >= 0 && size_t(index) < count;
}
} // namespace

void ProbeCell::InnerWeights(const LightProbes& probes, const Vector3f& position, float weights[4]) const
{
    const float* m = matrix;
    const Vector3f d = position - probes.GetPositions()[size_t(indices[3])];
    weights[0] = d.x * m[0] + d.y * m[3] + d.z * m[6];
    weights[1] = d.x * m[1] + d.y * m[4] + d.z * m[7];
    weights[2] = d.x * m[2] + d.y * m[5] + d.z * m[8];
    weights[3] = 1.0F - weights[0] - weights[1] - weights[2];
}

void ProbeCell::OuterWeights(const LightProbes& probes, const Vector3f& position, float weights[4], float& t) const
{
    const std::vector<Vector3f>& positions = probes.GetPositions();
    const std::vector<Vector3f>& rays = probes.GetHullRays();
    const Vector3f& q0 = positions[size_t(indices[0])];
    const Vector3f& q1 = positions[size_t(indices[1])];
    const Vector3f& q2 = positions[size_t(indices[2])];
    if (Dot(Cross(q2 - q0, q1 - q0), position - q0) < 0.0F)
    {
        weights[0] = weights[1] = weights[2] = 0.0F;
        weights[3] = -1.0F;
        return;
    }

    const float* m = matrix;
    const Vector3f& p = position;
    const double a = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
    const double b = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
    const double c = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
    t = float(indices[3] == -1 ? SolveSweepCubic(a, b, c) : SolveSweepQuadratic(a, b, c));

    const Vector3f p0 = q0 + t * rays[size_t(indices[0])];
    const Vector3f p1 = q1 + t * rays[size_t(indices[1])];
    const Vector3f p2 = q2 + t * rays[size_t(indices[2])];
    const Vector3f normal = Cross(p1 - p0, p2 - p0);
    const float nx = std::fabs(normal.x);
    const float ny = std::fabs(normal.y);
    const float nz = std::fabs(normal.z);
    // The coordinate plane that drops the normal's largest axis.
    int u = 1;
    int v = 2;
    if (!(nx >= ny && nx >= nz))
    {
        u = ny >= nz ? 2 : 0;
        v = ny >= nz ? 0 : 1;
    }
    const float area = SignedArea(p0, p1, p2, u, v);
    weights[0] = SignedArea(p, p1, p2, u, v) / area;
    weights[1] = SignedArea(p0, p, p2, u, v) / area;
    weights[2] = 1.0F - weights[0] - weights[1];
    weights[3] = 0.0F;
}

bool LightProbes::SetData(std::vector<Vector3f> positions, std::vector<float> coefficients,
                          std::vector<Vector3f> hullRays, std::vector<ProbeCell> cells)
{
    m_Positions.clear();
    m_Coefficients.clear();
    m_HullRays.clear();
    m_Cells.clear();
    const size_t probeCount = positions.size();
    if (coefficients.size() != probeCount * kCoefficientCount || hullRays.size() != probeCount)
    {
        ErrorString(Format("Light probes not set: %zu probes need %zu coefficients and as many hull rays (got %zu and "
                           "%zu).",
                           probeCount, probeCount * kCoefficientCount, coefficients.size(), hullRays.size()));
        return false;
    }
    for (size_t index = 0; index < cells.size(); ++index)
    {
        const ProbeCell& cell = cells[index];
        const int corners = cell.IsOuter() ? 3 : 4;
        bool valid = true;
        for (int corner = 0; corner < corners; ++corner)
            valid = valid && IsIndexIn(cell.indices[corner], probeCount);
        for (int neighbour : cell.neighbours)
            valid = valid && IsIndexIn(neighbour, cells.size());
        if (!valid)
        {
            ErrorString(
                Format("Light probes not set: cell %zu names a probe or a neighbour that does not exist.", index));
            return false;
        }
    }
    m_Positions = std::move(positions);
    m_Coefficients = std::move(coefficients);
    m_HullRays = std::move(hullRays);
    m_Cells = std::move(cells);
    return true;
}

int LightProbes::FindCell(const Vector3f& position, int start, float weights[4], float& t) const
{
    const size_t cellCount = m_Cells.size();
    if (cellCount == 0)
    {
        std::fill(weights, weights + 4, 0.0F);
        return -1;
    }
    int current = IsIndexIn(start, cellCount) ? start : 0;
    for (size_t step = 0; step < cellCount; ++step)
    {
        const ProbeCell& cell = m_Cells[size_t(current)];
        CellWeights(*this, cell, position, weights, t);
        const float w0 = weights[0];
        const float w1 = weights[1];
        const float w2 = weights[2];
        const float w3 = weights[3];
        if (w0 >= 0.0F && w1 >= 0.0F && w2 >= 0.0F && w3 >= 0.0F)
            return current;
        int face = 3;
        if (w0 < w1 && w0 < w2 && w0 < w3)
            face = 0;
        else if (w1 < w2 && w1 < w3)
            face = 1;
        else if (w2 < w3)
            face = 2;
        current = cell.neighbours[face];
    }
    // The budget ran out after a move: the weights must be those of the cell
    // returned, not of the one before it.
    CellWeights(*this, m_Cells[size_t(current)], position, weights, t);
    return current;
}

void LightProbes::InterpolateAt(const LightProbes& probes, const Vector3f& position, int start, Renderer* renderer,
                                float out[kCoefficientCount])
{
    std::fill(out, out + kCoefficientCount, 0.0F);
    const size_t cellCount = probes.m_Cells.size();
    if (cellCount == 0)
        return;
    if (!IsIndexIn(start, cellCount) && renderer != nullptr)
        start = renderer->GetLastLightProbeTetIndex();
    float weights[4];
    float t = 0.0F;
    const int found = probes.FindCell(position, start, weights, t);
    if (!IsIndexIn(found, cellCount))
        return;
    if (renderer != nullptr)
        renderer->GetLastLightProbeTetIndex() = found;
    const ProbeCell& cell = probes.m_Cells[size_t(found)];
    const int corners = cell.IsOuter() ? 3 : 4;
    for (int corner = 0; corner < corners; ++corner)
    {
        const float* coefficients = &probes.m_Coefficients[size_t(cell.indices[corner]) * kCoefficientCount];
        for (int index = 0; index < kCoefficientCount; ++index)
            out[index] += weights[corner] * coefficients[index];
    }
}

LightProbes* GetLightProbes()
{
    // The lightmap settings' reference names the set. No object class stands
    // for a light-probe set (it has no stored form and is never loaded), so
    // whatever the reference resolves to is not one: there is no set.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    Object* stored = settings != nullptr ? settings->GetLightProbes() : nullptr;
    static_cast<void>(stored);
    return nullptr;
}

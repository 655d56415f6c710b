#pragma once

#include "Runtime/Math/Vector3.h"

#include <vector>

class LightProbes;
class Renderer;

// One cell of a light-probe set's tetrahedral mesh (20 words). An inner
// cell is a tetrahedron of four probes; an outer cell closes the hull
// outside one hull face (indices 0..2) and has index 3 negative: -1 when its
// face sweep is a cubic, any other negative value when it is a quadratic.
struct ProbeCell
{
    // Probe indices of the corners.
    int indices[4];
    // The cell across the face opposite corner 0..3; an outer cell's
    // neighbour 3 is the inner cell behind its hull face.
    int neighbours[4];
    // Inner: m0..m8 turn (position - corner 3) into the first three
    // barycentric weights (w_i = d.x m_i + d.y m_(3+i) + d.z m_(6+i)).
    // Outer: the sweep polynomial's coefficients, each affine in the
    // position: A from m0, m3, m6, m9; B from m1, m4, m7, m10; C from m2,
    // m5, m8, m11.
    float matrix[12];

    bool IsOuter() const { return indices[3] < 0; }
    // The barycentric weights of position in this tetrahedron.
    void InnerWeights(const LightProbes& probes, const Vector3f& position, float weights[4]) const;
    // Inside the hull face (0, 0, 0, -1), t untouched; otherwise the sweep
    // parameter t whose swept face holds position, and position's weights in
    // that face (w3 = 0).
    void OuterWeights(const LightProbes& probes, const Vector3f& position, float weights[4], float& t) const;
};
static_assert(sizeof(ProbeCell) == 20 * 4, "a probe cell is 20 words");

// Baked lighting for moving objects: nine spherical-harmonics coefficients
// per colour channel (27 floats) at each probe, and the tetrahedral mesh
// over the probes through which a position finds the probes that light it.
// The data do not change while rendering; a lookup writes only the
// renderer's light-probe cache index (where its next walk starts).
class LightProbes
{
public:
    enum
    {
        kCoefficientCount = 27
    };

    LightProbes() = default;

    // Replaces the data when they are consistent: 27 coefficients and one
    // hull ray per probe, every corner a probe (three for an outer cell),
    // every neighbour a cell. Otherwise logs why, keeps nothing and returns
    // false.
    bool SetData(std::vector<Vector3f> positions, std::vector<float> coefficients, std::vector<Vector3f> hullRays,
                 std::vector<ProbeCell> cells);

    // The SH at position, added over the corners of the cell that holds it
    // (27 zeros without cells). The walk starts at start when it names a
    // cell, else at the renderer's cache index (when given), else at cell
    // 0; the renderer's cache index becomes the cell found.
    static void InterpolateAt(const LightProbes& probes, const Vector3f& position, int start, Renderer* renderer,
                              float out[kCoefficientCount]);
    // Walks from start (0 when it names no cell), at most one step per
    // cell, to the cell holding position; weights and t are the found
    // cell's. -1 without cells.
    int FindCell(const Vector3f& position, int start, float weights[4], float& t) const;

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const std::vector<float>& GetCoefficients() const { return m_Coefficients; }
    const std::vector<Vector3f>& GetHullRays() const { return m_HullRays; }
    const std::vector<ProbeCell>& GetCells() const { return m_Cells; }

private:
    std::vector<Vector3f> m_Positions;
    std::vector<float> m_Coefficients;
    std::vector<Vector3f> m_HullRays;
    std::vector<ProbeCell> m_Cells;
};

// The light-probe set of the current lightmap settings; null when there is
// none.
LightProbes* GetLightProbes();

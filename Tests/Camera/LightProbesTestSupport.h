#pragma once

// Builds the cells of light-probe sets by hand: an inner cell's weight
// matrix and an outer cell's sweep polynomial from the probe positions and
// hull rays, as a tetrahedralizer would store them.

#include "Runtime/Camera/LightProbes.h"

#include <array>
#include <cmath>

namespace ProbeMeshBuilder
{
// Inner cell over probes a, b, c, d: m0..m8 is the inverse of the matrix
// whose columns are P_a - P_d, P_b - P_d, P_c - P_d.
inline ProbeCell MakeInnerCell(const std::vector<Vector3f>& positions, std::array<int, 4> corners,
                               std::array<int, 4> neighbours)
{
    const Vector3f origin = positions[size_t(corners[3])];
    double columns[3][3];
    for (int column = 0; column < 3; ++column)
    {
        const Vector3f edge = positions[size_t(corners[size_t(column)])] - origin;
        for (int row = 0; row < 3; ++row)
            columns[column][row] = edge[row];
    }
    // m(row, column) of the 3x3 matrix [columns]: columns[column][row].
    auto at = [&](int row, int column) { return columns[column][row]; };
    const double determinant = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                               at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                               at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    ProbeCell cell{};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Inverse by cofactors: inverse(row, column) = cofactor(column, row) / det.
            const int r0 = (column + 1) % 3, r1 = (column + 2) % 3;
            const int c0 = (row + 1) % 3, c1 = (row + 2) % 3;
            const double cofactor = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
            // w_row = sum over axes of d[axis] * inverse(row, axis), stored
            // at m[3 * axis + row].
            cell.matrix[3 * column + row] = float(cofactor / determinant);
        }
    }
    for (int index = 0; index < 4; ++index)
    {
        cell.indices[index] = corners[size_t(index)];
        cell.neighbours[index] = neighbours[size_t(index)];
    }
    return cell;
}

// det(P1 - P0, P2 - P0, p - P0) with Pk = Qk + t Dk: zero where the swept
// face passes through p.
inline double SweptVolume(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& rays,
                          const std::array<int, 3>& corners, const Vector3f& p, double t)
{
    double points[3][3];
    for (int k = 0; k < 3; ++k)
    {
        for (int axis = 0; axis < 3; ++axis)
            points[k][axis] = double(positions[size_t(corners[size_t(k)])][axis]) +
                              t * double(rays[size_t(corners[size_t(k)])][axis]);
    }
    double u[3], v[3], w[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        u[axis] = points[1][axis] - points[0][axis];
        v[axis] = points[2][axis] - points[0][axis];
        w[axis] = double(p[axis]) - points[0][axis];
    }
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// The cubic's coefficients c0..c3 in t for position p, from four samples.
inline std::array<double, 4> SweepPolynomial(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& rays,
                                             const std::array<int, 3>& corners, const Vector3f& p)
{
    const double y0 = SweptVolume(positions, rays, corners, p, 0.0);
    const double y1 = SweptVolume(positions, rays, corners, p, 1.0);
    const double yMinus = SweptVolume(positions, rays, corners, p, -1.0);
    const double y2 = SweptVolume(positions, rays, corners, p, 2.0);
    const double c2 = (y1 + yMinus) / 2.0 - y0;
    const double odd = (y1 - yMinus) / 2.0;
    const double c3 = (y2 - y0 - 4.0 * c2 - 2.0 * odd) / 6.0;
    return {y0, odd - c3, c2, c3};
}

// Outer cell over hull face (a, b, c), wound so that ((Q2 - Q0) x (Q1 - Q0))
// points away from inside; a cubic cell when the sweep has a t^3 term, else
// a quadratic one.
inline ProbeCell MakeOuterCell(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& rays,
                               const Vector3f& inside, std::array<int, 3> corners, std::array<int, 4> neighbours)
{
    const Vector3f& q0 = positions[size_t(corners[0])];
    if (Dot(Cross(positions[size_t(corners[2])] - q0, positions[size_t(corners[1])] - q0), inside - q0) > 0.0F)
    {
        std::swap(corners[1], corners[2]);
        std::swap(neighbours[1], neighbours[2]);
    }
    const std::array<double, 4> base = SweepPolynomial(positions, rays, corners, Vector3f(0, 0, 0));
    const bool cubic = std::fabs(base[3]) > 1e-9;
    const double lead = cubic ? base[3] : 1.0;
    ProbeCell cell{};
    // Coefficient k of A, B, C: t^2, t^1, t^0.
    for (int coefficient = 0; coefficient < 3; ++coefficient)
    {
        const int power = 2 - coefficient;
        cell.matrix[9 + coefficient] = float(base[size_t(power)] / lead);
        for (int axis = 0; axis < 3; ++axis)
        {
            Vector3f unit(0, 0, 0);
            unit[axis] = 1.0F;
            const std::array<double, 4> shifted = SweepPolynomial(positions, rays, corners, unit);
            cell.matrix[3 * axis + coefficient] = float((shifted[size_t(power)] - base[size_t(power)]) / lead);
        }
    }
    for (int index = 0; index < 3; ++index)
        cell.indices[index] = corners[size_t(index)];
    cell.indices[3] = cubic ? -1 : -2;
    for (int index = 0; index < 4; ++index)
        cell.neighbours[index] = neighbours[size_t(index)];
    return cell;
}
} // namespace ProbeMeshBuilder

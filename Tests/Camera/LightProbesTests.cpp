#include "Runtime/Camera/LightProbes.h"
#include "Tests/Camera/LightProbesTestSupport.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using ProbeMeshBuilder::MakeInnerCell;
using ProbeMeshBuilder::MakeOuterCell;

// The walk from every start cell ends in cell, of kind (0 inner, else index
// 3), with weights that are not negative, sum to 1 and rebuild the position
// from the cell's (swept) corners.
void ExpectFoundWithWeights(const LightProbes& probes, const Vector3f& position, int expectedCell, int kind)
{
    for (int start = -1; start < int(probes.GetCells().size()); ++start)
    {
        float weights[4];
        float t = 0.0F;
        const int found = probes.FindCell(position, start, weights, t);
        ASSERT_EQ(found, expectedCell) << position.x << " " << position.y << " " << position.z << " from " << start;
        const ProbeCell& cell = probes.GetCells()[size_t(found)];
        EXPECT_EQ(cell.IsOuter() ? cell.indices[3] : 0, kind);
        EXPECT_NEAR(weights[0] + weights[1] + weights[2] + weights[3], 1.0F, 1e-5F);
        Vector3f rebuilt(0, 0, 0);
        for (int corner = 0; corner < 4; ++corner)
        {
            EXPECT_GE(weights[corner], 0.0F) << corner;
            if (corner == 3 && cell.IsOuter())
                break;
            const size_t probe = size_t(cell.indices[corner]);
            const Vector3f point =
                probes.GetPositions()[probe] + (cell.IsOuter() ? t : 0.0F) * probes.GetHullRays()[probe];
            rebuilt = rebuilt + weights[corner] * point;
        }
        EXPECT_LT(Magnitude(rebuilt - position), 1e-4F) << position.x << " " << position.y << " " << position.z;
    }
}

// One tetrahedron (probes 0..3, probe 3 at the origin) closed by four
// outer cells: cell 0 is the tetrahedron, cell 1 + k the outer cell of the
// hull face opposite probe k. Each hull ray is the sum of the outward
// normals of the faces at its probe, so every face sweeps as a cubic.
// Probe k's coefficient j is 100 k + j.
class LightProbesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Positions = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
        const float diagonal = 1.0F / std::sqrt(3.0F);
        m_Rays = {Vector3f(diagonal, diagonal - 1, diagonal - 1), Vector3f(diagonal - 1, diagonal, diagonal - 1),
                  Vector3f(diagonal - 1, diagonal - 1, diagonal), Vector3f(-1, -1, -1)};
        std::vector<float> coefficients;
        for (int probe = 0; probe < 4; ++probe)
        {
            for (int index = 0; index < LightProbes::kCoefficientCount; ++index)
                coefficients.push_back(float(100 * probe + index));
        }
        const Vector3f centre(0.25F, 0.25F, 0.25F);
        std::vector<ProbeCell> cells = {MakeInnerCell(m_Positions, {0, 1, 2, 3}, {1, 2, 3, 4})};
        for (int missing = 0; missing < 4; ++missing)
        {
            std::array<int, 3> corners{};
            int used = 0;
            for (int probe = 0; probe < 4; ++probe)
            {
                if (probe != missing)
                    corners[size_t(used++)] = probe;
            }
            cells.push_back(MakeOuterCell(m_Positions, m_Rays, centre, corners,
                                          {1 + corners[0], 1 + corners[1], 1 + corners[2], 0}));
        }
        ASSERT_TRUE(m_Probes.SetData(m_Positions, coefficients, m_Rays, cells));
    }

    std::vector<Vector3f> m_Positions;
    std::vector<Vector3f> m_Rays;
    LightProbes m_Probes;
};

TEST_F(LightProbesTest, APositionOnAProbeGivesExactlyItsCoefficients)
{
    for (int probe = 0; probe < 4; ++probe)
    {
        float out[LightProbes::kCoefficientCount];
        LightProbes::InterpolateAt(m_Probes, m_Positions[size_t(probe)], 0, nullptr, out);
        for (int index = 0; index < LightProbes::kCoefficientCount; ++index)
            ASSERT_EQ(out[index], float(100 * probe + index)) << probe << " " << index;
    }
}

TEST_F(LightProbesTest, WeightsInsideAndThroughBothKindsOfOuterCell)
{
    const struct
    {
        Vector3f position;
        int cell;
    } rows[] = {
        {Vector3f(0.1F, 0.2F, 0.3F), 0},   {Vector3f(-0.4F, 0.2F, 0.05F), 1}, {Vector3f(0.1F, -0.3F, 0.05F), 2},
        {Vector3f(0.1F, 0.2F, -0.45F), 3}, {Vector3f(1.1F, 0.7F, 0.05F), 4},
    };
    for (const auto& row : rows)
        ExpectFoundWithWeights(m_Probes, row.position, row.cell, row.cell == 0 ? 0 : -1);

    // A hull face whose rays are linearly dependent sweeps as a quadratic.
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    const std::vector<Vector3f> rays = {Vector3f(-0.2F, -0.2F, 1), Vector3f(-0.2F, 0.2F, 1), Vector3f(-0.2F, 0, 1)};
    LightProbes quadratic;
    ASSERT_TRUE(quadratic.SetData(positions, std::vector<float>(3 * 27, 1.0F), rays,
                                  {MakeOuterCell(positions, rays, Vector3f(0.3F, 0.3F, -1), {0, 1, 2}, {0, 0, 0, 0})}));
    for (const Vector3f& position : {Vector3f(0.3F, 0.3F, 0.5F), Vector3f(0.1F, 0.6F, 2.0F)})
        ExpectFoundWithWeights(quadratic, position, 0, -2);
}

TEST_F(LightProbesTest, NoCellsGiveZerosAndBadDataIsRefused)
{
    LightProbes empty;
    float out[LightProbes::kCoefficientCount];
    std::fill(out, out + LightProbes::kCoefficientCount, 7.0F);
    LightProbes::InterpolateAt(empty, Vector3f(1, 2, 3), -1, nullptr, out);
    for (float value : out)
        EXPECT_EQ(value, 0.0F);
    float weights[4];
    float t = 0.0F;
    EXPECT_EQ(empty.FindCell(Vector3f(1, 2, 3), 0, weights, t), -1);

    LogCapture log;
    std::vector<ProbeCell> cells = m_Probes.GetCells();
    cells[2].neighbours[1] = 5;
    EXPECT_FALSE(empty.SetData(m_Positions, m_Probes.GetCoefficients(), m_Rays, cells));
    cells = m_Probes.GetCells();
    cells[0].indices[3] = 4;
    EXPECT_FALSE(empty.SetData(m_Positions, m_Probes.GetCoefficients(), m_Rays, cells));
    EXPECT_FALSE(empty.SetData(m_Positions, {1.0F}, m_Rays, m_Probes.GetCells()));
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_TRUE(empty.GetCells().empty());
    EXPECT_EQ(GetLightProbes(), nullptr);
}

TEST_F(LightProbesTest, TheWalkStartsAtTheGivenCellThenTheRenderersCacheThenZero)
{
    SceneTestBase scene;
    PlacedRenderer placed = scene.Place("Lit", Vector3f(0, 0, 0));
    Renderer& renderer = *placed.renderer;
    ASSERT_EQ(renderer.GetLastLightProbeTetIndex(), -1);
    // On the face between the tetrahedron and outer cell 4 both hold the
    // position: the start decides.
    const Vector3f onFace(0.25F, 0.25F, 0.5F);
    const struct
    {
        int start;
        int cache;
        int found;
    } rows[] = {{-1, -1, 0}, {-1, 4, 4}, {0, 4, 0}, {9, 4, 4}, {9, 12, 0}};
    for (const auto& row : rows)
    {
        renderer.GetLastLightProbeTetIndex() = row.cache;
        float out[LightProbes::kCoefficientCount];
        LightProbes::InterpolateAt(m_Probes, onFace, row.start, &renderer, out);
        EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), row.found) << row.start << " " << row.cache;
        EXPECT_NEAR(out[0], 125.0F, 1e-3F);
    }
}

TEST_F(LightProbesTest, AnExhaustedWalkReturnsACellWithItsOwnWeights)
{
    // Two tetrahedra over the same probes that send each other across face
    // 3, with different matrices: the walk runs out of steps after moving.
    std::vector<ProbeCell> cells = {MakeInnerCell(m_Positions, {0, 1, 2, 3}, {0, 0, 0, 1}),
                                    MakeInnerCell(m_Positions, {0, 1, 2, 3}, {1, 1, 1, 0})};
    for (int index = 0; index < 9; ++index)
        cells[1].matrix[index] *= 2.0F;
    LightProbes probes;
    ASSERT_TRUE(probes.SetData(m_Positions, m_Probes.GetCoefficients(), m_Rays, cells));
    const Vector3f outside(0.5F, 0.5F, 0.5F);
    float weights[4];
    float t = 0.0F;
    const int found = probes.FindCell(outside, 0, weights, t);
    ASSERT_TRUE(found == 0 || found == 1);
    float own[4];
    probes.GetCells()[size_t(found)].InnerWeights(probes, outside, own);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(weights[index], own[index]) << index;
}

TEST(ProbeCellTest, TheSweepCubicSolvesItsEdgeCasesWithoutNaN)
{
    // A lone outer cell over a face at z = -1 swept up along z: at the
    // origin the coefficients are m9..m11 and the weights stay finite.
    const std::vector<Vector3f> positions = {Vector3f(0, 0, -1), Vector3f(0, 1, -1), Vector3f(1, 0, -1)};
    const std::vector<Vector3f> rays(3, Vector3f(0, 0, 1));
    const struct
    {
        float a, b, c;
        double root;
        double otherRoot;
    } rows[] = {
        // t^3 + 1: the resolvent's first root is 0.
        {0.0F, 0.0F, 1.0F, -1.0, -1.0},
        // (t + 1)^3: both of its roots are 0.
        {3.0F, 3.0F, 1.0F, -1.0, -1.0},
        // (t + 30)^2 (t - 100): -G / R lands on 1 after rounding.
        {-40.0F, -5100.0F, -90000.0F, 100.0, -30.0},
        // A double and a single root: -G / R lands on -1 after rounding.
        {0.0859375F, -0.0834960938F, 0.00726127625F, 0.0, 0.0},
    };
    for (const auto& row : rows)
    {
        ProbeCell cell{};
        cell.indices[0] = 0;
        cell.indices[1] = 1;
        cell.indices[2] = 2;
        cell.indices[3] = -1;
        cell.matrix[9] = row.a;
        cell.matrix[10] = row.b;
        cell.matrix[11] = row.c;
        LightProbes probes;
        ASSERT_TRUE(probes.SetData(positions, std::vector<float>(3 * 27, 0.0F), rays, {cell}));
        float weights[4];
        float t = 0.0F;
        probes.GetCells()[0].OuterWeights(probes, Vector3f(0, 0, 0), weights, t);
        ASSERT_TRUE(std::isfinite(t)) << row.a;
        const double residual = double(t) * t * t + double(row.a) * t * t + double(row.b) * t + row.c;
        EXPECT_NEAR(residual, 0.0, 1e-3 * (1.0 + std::fabs(row.c))) << row.a << " t " << t;
        if (row.root != 0.0)
        {
            EXPECT_TRUE(std::fabs(t - row.root) < 1e-3 || std::fabs(t - row.otherRoot) < 1e-3) << t;
        }
        for (float weight : weights)
            EXPECT_TRUE(std::isfinite(weight));
    }
}
} // namespace

/*
 * Checks how a height is picked for a point on the navigation mesh: from terrain heightmaps, from
 * a polygon's detail triangles, or between the two ends of an off-mesh link. The fixture bakes one
 * tile and shares a single Detour query between its polygon lookups and the object under test, so
 * the query has to be initialised before it is handed over. Terrain records name heightmaps by id,
 * and a test registers the maps under those ids before it asks for a height. The later tests use
 * heightmaps directly for scaling, interpolation and rejection of bad sizes, and the last one
 * exercises the Recast context hooks.
 */
#include "Runtime/NavMesh/HeightMeshQuery.h"

#include "Runtime/NavMesh/Heightmap.h"
#include "Runtime/NavMesh/OrvexContext.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourStatus.h>
#include <Recast.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Seeds output arguments. NaN compares unequal to every number, so a call that forgets to write
// its result fails the check that follows.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 3 x 3 heightmap, 10 units a cell, every sample giving height (a
// multiple of 0.05).
Heightmap FlatHeightmap(float height)
{
    // Makes one sample step worth 0.05 units, so a height of 0.45 is stored as sample 9.
    const float scaleY = 0.05F * Heightmap::kMaxSampleValue;
    // Rounded because the float quotient can land just under the whole number, and truncation
    // would then lose a step.
    const SInt16 sample = SInt16(std::lround(height / 0.05F));
    // Three samples a side enclose two cells, so the map covers 20 x 20 units.
    return Heightmap(std::vector<SInt16>(9, sample), 3, 3, Vector3f(10.0F, scaleY, 10.0F));
}

class HeightMeshQueryTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }
    void SetUp() override
    {
        ASSERT_NE(m_Mesh.Get(), nullptr);
        // A failed assertion here skips the test body, but TearDown still runs and frees the
        // query.
        ASSERT_TRUE(dtStatusSucceed(m_Query->init(m_Mesh.Get(), 256)));
        m_Heights.SetNavMeshQuery(m_Query);
    }
    // Runs before the members are destroyed, so the query goes while the mesh it points into still
    // exists.
    void TearDown() override { dtFreeNavMeshQuery(m_Query); }

    dtPolyRef GroundPolygonAt(const Vector3f& position) const
    {
        // Half extents: the search box is one unit a side, so the given height may miss the
        // surface by up to 0.5. With no polygon in the box the reference stays 0, which callers
        // assert against.
        const float extents[3] = {0.5F, 0.5F, 0.5F};
        dtQueryFilter filter;
        dtPolyRef reference = 0;
        float nearest[3];
        m_Query->findNearestPoly(&position.x, extents, &filter, &reference, nearest);
        return reference;
    }
    // The link's polygon and the tile that holds it.
    dtPolyRef OffMeshPolygon(const dtMeshTile** tile) const
    {
        const dtNavMesh& mesh = *m_Mesh.Get();
        *tile = mesh.getTile(0);
        // A reference is the tile's base with the polygon's index in its low bits, so or-ing the
        // index in is enough. Without a link the result is 0, though the tile has been set by
        // then.
        for (int polygon = 0; polygon < (*tile)->header->polyCount; ++polygon)
        {
            if ((*tile)->polys[polygon].getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                return mesh.getPolyRefBase(*tile) | dtPolyRef(polygon);
        }
        return 0;
    }

    TestNavMesh m_Mesh{BakeTestTile()};
    dtNavMeshQuery* m_Query = dtAllocNavMeshQuery();
    HeightMeshQuery m_Heights;
    TestHeightmaps m_Heightmaps;
};

TEST_F(HeightMeshQueryTest, TheTerrainWinsUnlessTheDetailMeshIsStrictlyCloser)
{
    // Heights below count from the detail mesh's height d there (the baked
    // plane lies a cell height above 0): q is d + 0.5.
    Vector3f position(-5.0F, 0.0F, -5.0F);
    const dtPolyRef ground = GroundPolygonAt(position);
    ASSERT_NE(ground, 0u);
    // Puts the point itself on the detail mesh, so the offset set below is exactly its distance
    // from that surface.
    ASSERT_TRUE(dtStatusSucceed(m_Query->getPolyHeight(ground, &position.x, &position.y)));
    const float detail = position.y;
    m_Heights.SetVerticalOffset(0.5F);
    const Vector3f terrain(-10.0F, detail, -10.0F);
    // The id 2 ties this record to the heightmap registered under 2 in the loop.
    const TerrainHeightRecords records = {TerrainHeightRecord{terrain, TerrainDataPPtr{2}}};
    m_Heights.SetTerrainRecords(&records);

    // At 0.2 the terrain is 0.3 below q and the detail mesh 0.5 below, so the terrain wins. At 0.6
    // it lies above q and at 0.5 level with it, and both times the detail height comes back.
    const struct
    {
        float terrain;
        float expected;
    } cases[] = {{0.2F, 0.2F}, {0.6F, 0.0F}, {0.25F, 0.25F}, {0.5F, 0.0F}};
    for (const auto& entry : cases)
    {
        // Takes the place of the previous pass's map under the same id; the record stays as it is.
        m_Heightmaps.Add(2, FlatHeightmap(entry.terrain));
        float height = kNaN;
        EXPECT_EQ(m_Heights.GetHeight(ground, position, &height), DT_SUCCESS) << entry.terrain;
        EXPECT_NEAR(height - detail, entry.expected, 1e-4F) << entry.terrain;
    }

    // The highest terrain below q among several.
    const TerrainHeightRecords several = {TerrainHeightRecord{terrain, TerrainDataPPtr{2}},
                                          TerrainHeightRecord{terrain, TerrainDataPPtr{4}},
                                          TerrainHeightRecord{terrain, TerrainDataPPtr{6}}};
    m_Heightmaps.Add(2, FlatHeightmap(0.3F));
    m_Heightmaps.Add(4, FlatHeightmap(0.45F));
    m_Heightmaps.Add(6, FlatHeightmap(0.7F));
    m_Heights.SetTerrainRecords(&several);
    float height = kNaN;
    // Reference 0 leaves out the detail mesh, so terrain is the sole source: 0.7 lies above q and
    // 0.45 beats 0.3.
    EXPECT_EQ(m_Heights.GetHeight(0, position, &height), DT_SUCCESS);
    EXPECT_NEAR(height - detail, 0.45F, 1e-4F);
}

TEST_F(HeightMeshQueryTest, NothingFoundFailsAndKeepsTheHeight)
{
    // No heightmap is registered under 8, so the record leads to no samples.
    const TerrainHeightRecords unresolved = {TerrainHeightRecord{Vector3f(-10.0F, 0.0F, -10.0F), TerrainDataPPtr{8}}};
    for (const TerrainHeightRecords* records : {static_cast<const TerrainHeightRecords*>(nullptr), &unresolved})
    {
        m_Heights.SetTerrainRecords(records);
        float height = kNaN;
        // Failure still writes the output: it receives the point's own height in place of the NaN.
        EXPECT_EQ(m_Heights.GetHeight(0, Vector3f(-5.0F, 3.25F, -5.0F), &height), DT_FAILURE);
        EXPECT_EQ(height, 3.25F);
    }
    // A point beside every detail triangle of the polygon.
    const dtPolyRef ground = GroundPolygonAt(Vector3f(-5.0F, 0.0F, -5.0F));
    // The unresolved records from the loop's last pass are still set, so the terrain cannot supply
    // a height here either.
    float height = kNaN;
    EXPECT_EQ(m_Heights.GetHeight(ground, Vector3f(50.0F, 3.25F, 50.0F), &height), DT_FAILURE);
    EXPECT_EQ(height, 3.25F);
}

TEST_F(HeightMeshQueryTest, AnOffMeshLinkInterpolatesBetweenItsEndPoints)
{
    const dtMeshTile* tile = nullptr;
    const dtPolyRef link = OffMeshPolygon(&tile);
    ASSERT_NE(link, 0u);
    const dtPoly& poly = tile->polys[m_Mesh.Get()->decodePolyIdPoly(link)];
    // These point into the tile's own vertices, and the end of the test writes through them. Each
    // test bakes its own mesh, so the change does not leak.
    float* a = &tile->verts[poly.verts[0] * 3];
    float* b = &tile->verts[poly.verts[1] * 3];
    // With ends at one height, the midpoint check could not tell interpolation from returning
    // either end.
    ASSERT_LT(a[1], b[1]);

    // Halfway: equally far from both ends.
    Vector3f middle((a[0] + b[0]) / 2.0F, (a[1] + b[1]) / 2.0F, (a[2] + b[2]) / 2.0F);
    float height = kNaN;
    EXPECT_EQ(m_Heights.GetHeight(link, middle, &height), DT_SUCCESS);
    EXPECT_NEAR(height, (a[1] + b[1]) / 2.0F, 1e-5F);
    // At a: a's height.
    EXPECT_EQ(m_Heights.GetHeight(link, Vector3f(a[0], a[1], a[2]), &height), DT_SUCCESS);
    EXPECT_FLOAT_EQ(height, a[1]);

    // Both ends at q: 0 / 0 in the weight; the first end's height stands.
    m_Heights.SetVerticalOffset(0.5F);
    const Vector3f position(1.0F, 2.0F, 3.0F);
    const float q[3] = {1.0F, 2.5F, 3.0F};
    dtVcopy(a, q);
    dtVcopy(b, q);
    EXPECT_EQ(m_Heights.GetHeight(link, position, &height), DT_SUCCESS);
    // A NaN from the weight would fail this comparison.
    EXPECT_EQ(height, 2.5F);
}

TEST(HeightmapTest, SamplesScaleTo32766)
{
    // Samples are x-major, so (0, 1) is the second one. 16383 is half of 32766 and gives half of
    // 600.
    const Heightmap map({32766, -32766, 16383, 0}, 2, 2, Vector3f(1.0F, 600.0F, 1.0F));
    EXPECT_EQ(map.GetHeight(0, 0), 600.0F);
    EXPECT_EQ(map.GetHeight(0, 1), -600.0F);
    EXPECT_EQ(map.GetHeight(1, 0), 300.0F);
    // Indices are clamped into the map.
    EXPECT_EQ(map.GetHeight(-5, 7), -600.0F);
    // (9, -1) becomes (1, 0), the third sample.
    EXPECT_EQ(map.GetHeight(9, -1), 300.0F);
    EXPECT_EQ(map.GetSize(), Vector3f(1.0F, 600.0F, 1.0F));
}

TEST(HeightmapTest, InterpolatesOverTheCellsTwoTriangles)
{
    // x-major: (0, 0) 0, (0, 1) 10, (1, 0) 100, (1, 1) 1000; scale.y makes a
    // sample its height.
    const Heightmap map({0, 10, 100, 1000}, 2, 2, Vector3f(1.0F, Heightmap::kMaxSampleValue, 1.0F));
    // fx > fz: H00 + fx (H10 - H00) + fz (H11 - H10).
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(0.75F, 0.25F), 0.75F * 100.0F + 0.25F * 900.0F);
    // Otherwise: H00 + fx (H11 - H01) + fz (H01 - H00).
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(0.25F, 0.75F), 0.25F * 990.0F + 0.75F * 10.0F);
    // On the diagonal both formulas agree: 495 + 5 here, 50 + 450 by the other one.
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(0.5F, 0.5F), 0.5F * 990.0F + 0.5F * 10.0F);

    // u = 1 reads the last column: ix + 1 is clamped.
    const Heightmap wide({1, 2, 3, 4, 5, 6}, 3, 2, Vector3f(1.0F, Heightmap::kMaxSampleValue, 1.0F));
    // The map has three samples along x and two along z, so u = 1 is x = 2, whose samples are the
    // fifth and sixth.
    EXPECT_FLOAT_EQ(wide.GetInterpolatedHeight(1.0F, 0.0F), 5.0F);
    EXPECT_FLOAT_EQ(wide.GetInterpolatedHeight(1.0F, 1.0F), 6.0F);
}

TEST(HeightmapTest, TerrainSamplingFailsOutsideTheMapAndForDamagedMaps)
{
    const Heightmap map = FlatHeightmap(0.2F);
    const Vector3f terrain(-10.0F, 1.0F, -10.0F);
    float height = kNaN;
    // The map starts at -10 and is 20 units wide, so 10 is its far edge, which still counts as
    // inside.
    EXPECT_TRUE(SampleTerrainHeight(terrain, map, Vector3f(10.0F, 0.0F, 10.0F), &height));
    // The terrain's own height of 1 is added to the sampled 0.2.
    EXPECT_NEAR(height, 1.2F, 1e-4F);
    // NaN fails every ordered comparison, so a check that looks for values too small or too large
    // would let it through to the index computation.
    for (const Vector3f& outside : {Vector3f(10.1F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, -10.1F),
                                    Vector3f(kNaN, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, kNaN)})
        EXPECT_FALSE(SampleTerrainHeight(terrain, map, outside, &height)) << outside.x << " " << outside.z;

    // Read before or past their samples if sampled: no height, nothing read.
    const Heightmap damaged[] = {
        Heightmap({1, 2, 3}, 0, 3, Vector3f(1.0F, 1.0F, 1.0F)),
        Heightmap({1, 2, 3}, 3, -1, Vector3f(1.0F, 1.0F, 1.0F)),
        Heightmap({1, 2, 3, 4, 5, 6, 7, 8}, 3, 3, Vector3f(1.0F, 1.0F, 1.0F)),
        Heightmap({}, std::numeric_limits<int>::min(), 1, Vector3f(1.0F, 1.0F, 1.0F)),
    };
    // In turn: no width, a negative depth, eight samples where nine are needed, and the smallest
    // int as a width.
    for (const Heightmap& broken : damaged)
    {
        EXPECT_FALSE(broken.IsSampleable());
        EXPECT_FALSE(SampleTerrainHeight(Vector3f(), broken, Vector3f(0.5F, 0.0F, 0.5F), &height));
        // The direct accessors have no way to report failure, so they give 0.
        EXPECT_EQ(broken.GetHeight(1, 1), 0.0F);
        EXPECT_EQ(broken.GetInterpolatedHeight(0.5F, 0.5F), 0.0F);
    }
}

TEST(OrvexContextTest, HooksDoNothingAndAccumulatedTimeIsMinusOne)
{
    for (const bool state : {true, false})
    {
        OrvexContext context(state);
        rcContext& recast = context.Get();
        recast.resetLog();
        recast.log(RC_LOG_ERROR, "%s", "ignored");
        recast.resetTimers();
        recast.startTimer(RC_TIMER_TOTAL);
        recast.stopTimer(RC_TIMER_TOTAL);
        // Stays -1 after a matched start and stop, and also for a context constructed with true.
        EXPECT_EQ(recast.getAccumulatedTime(RC_TIMER_TOTAL), -1);
    }
}
} // namespace

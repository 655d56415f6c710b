/*
 * Checks how a list of points becomes a camera-facing ribbon of vertex pairs, and how the sideways
 * offset of one pair is worked out. The fixture keeps one parameter block; Build points it at a
 * fresh buffer and box, runs BuildLineStrip and returns the vertices, so a test changes the
 * parameters first and calls Build afterwards. Vertices 2i and 2i + 1 belong to point i. Positions
 * are expected in camera space, bounds in the space of the input points.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"

#include "Runtime/Math/AABB.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ExpectedVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

// The size check leaves this function before the loop could index past a shorter list, but the
// calling test carries on. Positions may differ by a few float steps; colours and uv must match
// exactly.
void ExpectVertices(const std::vector<StripVertex>& actual, const std::vector<ExpectedVertex>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_FLOAT_EQ(actual[i].position.x, expected[i].position.x);
        EXPECT_FLOAT_EQ(actual[i].position.y, expected[i].position.y);
        EXPECT_FLOAT_EQ(actual[i].position.z, expected[i].position.z);
        EXPECT_EQ(actual[i].color.GetUInt32(), expected[i].color.GetUInt32());
        EXPECT_EQ(actual[i].uv.x, expected[i].uv.x);
        EXPECT_EQ(actual[i].uv.y, expected[i].uv.y);
    }
}

// A camera 5 units behind the origin: camera space is world space moved
// 5 units along z.
class LineBuilderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Parameters.worldToCamera.SetTranslate(Vector3f(0.0F, 0.0F, 5.0F));
        m_Parameters.startWidth = 1.0F;
        m_Parameters.endWidth = 0.5F;
        m_Parameters.startColor = kRed;
        m_Parameters.endColor = kBlue;
    }

    std::vector<StripVertex> Build(const std::vector<Vector3f>& points)
    {
        std::vector<StripVertex> vertices(points.size() * 2);
        // A new box for each call, so a second Build in one test can't inherit the first line's
        // extent.
        m_Bounds = MinMaxAABB();
        m_Parameters.output = vertices.data();
        m_Parameters.bounds = &m_Bounds;
        BuildLineStrip(m_Parameters, points.data(), int(points.size()));
        return vertices;
    }

    static constexpr ColorRGBA32 kRed{255, 0, 0, 255};
    static constexpr ColorRGBA32 kBlue{0, 0, 255, 255};
    LineParameters m_Parameters;
    MinMaxAABB m_Bounds;
};

TEST_F(LineBuilderTest, TwoPointLine)
{
    // Along x: the offset is along y, half the width at each end.
    const std::vector<StripVertex> vertices = Build({Vector3f(0, 0, 0), Vector3f(2, 0, 0)});
    // Half of width 1 is 0.5 at the start, and half of width 0.5 is 0.25 at the end.
    ExpectVertices(vertices, {
                                 {Vector3f(0, 0.5F, 5), kRed, Vector2f(0, 1)},
                                 {Vector3f(0, -0.5F, 5), kRed, Vector2f(0, 0)},
                                 {Vector3f(2, 0.25F, 5), kBlue, Vector2f(1, 1)},
                                 {Vector3f(2, -0.25F, 5), kBlue, Vector2f(1, 0)},
                             });
}

TEST_F(LineBuilderTest, ThreePointLineBlendsColoursInFloatsAndTheLastPointKeepsTheLastSegment)
{
    const std::vector<StripVertex> vertices = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)});
    // t = 0.5: 0.5 × 255 + 0.5 = 128 for red and blue.
    const ColorRGBA32 middle(128, 0, 128, 255);
    // At t = 0.5 the width is 0.75, so the middle pair lies 0.375 either side of x = 1: 0.625 and
    // 1.375. The last pair uses 0.25: 0.75 and 1.25.
    ExpectVertices(vertices, {
                                 {Vector3f(0, 0.5F, 5), kRed, Vector2f(0, 1)},
                                 {Vector3f(0, -0.5F, 5), kRed, Vector2f(0, 0)},
                                 // Direction (0, -1, 0) towards the next point.
                                 {Vector3f(0.625F, 0, 5), middle, Vector2f(0.5F, 1)},
                                 {Vector3f(1.375F, 0, 5), middle, Vector2f(0.5F, 0)},
                                 // The last point has no next one: the same direction.
                                 {Vector3f(0.75F, 1, 5), kBlue, Vector2f(1, 1)},
                                 {Vector3f(1.25F, 1, 5), kBlue, Vector2f(1, 0)},
                             });
    // The bounds hold the points as given, not as the camera sees them.
    EXPECT_EQ(m_Bounds.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(m_Bounds.GetMax(), Vector3f(1, 1, 0));
}

TEST_F(LineBuilderTest, GradientGivesColourZeroAtTheHeadAndStopsShortOfColourFourAtTheTail)
{
    const ColorRGBA32 gradient[5] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(10, 20, 30, 40), ColorRGBA32(250, 10, 0, 255),
                                     ColorRGBA32(10, 250, 100, 0), ColorRGBA32(250, 10, 100, 255)};
    // SetUp has already set red and blue end colours, so finding gradient[0] at the head shows
    // that the gradient wins over them.
    m_Parameters.gradient = gradient;
    // 131071 is 1 × 65536 + 65535: the whole part picks segment 1, and 65535 >> 8 gives the factor
    // 255.
    const std::vector<StripVertex> vertices = Build({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
    EXPECT_EQ(vertices[0].color, gradient[0]);
    EXPECT_EQ(vertices[1].color, gradient[0]);
    // t = 0.5: 131071 is segment 1 with factor 255.
    EXPECT_EQ(vertices[2].color, LerpColorRGBA32(gradient[1], gradient[2], 255));
    // t = 1: segment 3, factor 255 of 256: (256 × a + 255 × (b - a)) >> 8.
    EXPECT_EQ(vertices[4].color, ColorRGBA32(249, 10, 100, 254));
    // Red: (2560 + 255 × 240) >> 8 = 249. Green: (64000 - 61200) >> 8 = 10. Alpha: 65025 >> 8 =
    // 254, one short of the last colour.
    EXPECT_EQ(vertices[5].color, ColorRGBA32(249, 10, 100, 254));
}

TEST_F(LineBuilderTest, CoincidentNeighboursAndASegmentAlongTheViewingRayPinchTheRibbon)
{
    // Points 0 and 1 coincide: no direction at point 0.
    std::vector<StripVertex> vertices = Build({Vector3f(1, 1, 0), Vector3f(1, 1, 0), Vector3f(3, 1, 0)});
    EXPECT_EQ(vertices[0].position, Vector3f(1, 1, 5));
    EXPECT_EQ(vertices[1].position, Vector3f(1, 1, 5));
    // Point 1 takes its direction from point 2, so the ribbon opens again after the pinch.
    EXPECT_NE(vertices[2].position, vertices[3].position);

    // From (0, 0, 0) straight away from the camera: the segment lies on the
    // viewing ray through both points.
    vertices = Build({Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(1, 0, 4)});
    EXPECT_EQ(vertices[0].position, Vector3f(0, 0, 5));
    EXPECT_EQ(vertices[1].position, Vector3f(0, 0, 5));
}

TEST(CalculateSideOffset, Cases)
{
    struct Case
    {
        const char* name;
        Vector3f point;
        Vector3f direction;
        float halfWidth;
        Vector2f expected;
    };
    // The expected pairs are x and y of point × direction, scaled to length halfWidth. For 3-4-5,
    // (0, 0, 1) × (4, -3, 0) = (3, 4, 0) with length 5, and 10 / 5 turns it into (6, 8). In the
    // first two rows the product is zero.
    const Case cases[] = {
        {"zero direction", Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1.0F, Vector2f(0, 0)},
        {"along the viewing ray", Vector3f(1, 2, 3), Vector3f(-2, -4, -6), 1.0F, Vector2f(0, 0)},
        {"x at depth 1", Vector3f(0, 0, 1), Vector3f(1, 0, 0), 2.0F, Vector2f(0, 2)},
        {"y at depth 2", Vector3f(0, 0, 2), Vector3f(0, 3, 0), 0.5F, Vector2f(-0.5F, 0)},
        {"3-4-5", Vector3f(0, 0, 1), Vector3f(4, -3, 0), 10.0F, Vector2f(6, 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector2f offset = CalculateSideOffset(c.point, c.direction, c.halfWidth);
        // Scaling by a zero length would give NaN, which equals nothing, so the two zero rows
        // would fail here.
        EXPECT_FLOAT_EQ(offset.x, c.expected.x);
        EXPECT_FLOAT_EQ(offset.y, c.expected.y);
    }
}
} // namespace

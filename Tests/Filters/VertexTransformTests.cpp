/*
 * Checks the vertex transform kernels against a generic version and against results worked out in
 * the test, and the normal calculation on a small mesh. Positions and directions go through the
 * matrix, while colours, UVs and the tangent's w must arrive bit for bit. Source vertices may have
 * any stride, but destination records are packed in channel order. Most comparisons are therefore
 * made on bytes, with a fill value behind the records that shows a kernel writing too far.
 */
#include "Runtime/Filters/Mesh/VertexTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// An interleaved source in channel order: position, normal, colour, uv0,
// uv1, tangent, each present or not.
struct TransformLayout
{
    const char* what;
    bool normal, color, uv0, uv1, tangent;
    int stride;     // 0: the packed size of the channels
    int recordSize; // expected destination record
};

// A point (1, 2, 3) becomes (-2 x 2 + 5, 1 - 1, 3 x 3 + 0.5) = (1, 0, 9.5). The three axes are
// treated differently, so a mixed-up row or column changes the result.
Matrix4x4f TestMatrix()
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Rotation about z by 90 degrees, scale 2 on x, and a translation.
    m.Get(0, 0) = 0;
    m.Get(0, 1) = -2;
    m.Get(1, 0) = 1;
    m.Get(1, 1) = 0;
    m.Get(2, 2) = 3;
    m.Get(0, 3) = 5;
    m.Get(1, 3) = -1;
    m.Get(2, 3) = 0.5F;
    return m;
}

TEST(TransformVerticesStrided, KernelsWriteTheGenericBytesAndExactlyCountRecords)
{
    const TransformLayout layouts[] = {
        {"position only", false, false, false, false, false, 0, 12},
        {"position, normal, uv0 at stride 32", true, false, true, false, false, 32, 32},
        {"every channel", true, true, true, true, true, 0, 60},
        {"colour and uv1 without uv0", false, true, false, true, false, 0, 24},
        {"tangent without normal", false, false, false, false, true, 0, 28},
        {"normal and colour", true, true, false, false, false, 0, 28},
        {"normal, tangent, uv1", true, false, false, true, true, 0, 48},
    };
    const Matrix4x4f matrix = TestMatrix();
    const int count = 5;
    for (const TransformLayout& layout : layouts)
    {
        SCOPED_TRACE(layout.what);
        // The position always takes the first 12 bytes. Every other channel that is present
        // therefore has an offset of at least 12, and the checks below can use the sign of an
        // offset to tell whether its channel exists.
        int offset = 12;
        auto place = [&](bool present, int size) -> int
        {
            if (!present)
                return -1;
            const int at = offset;
            offset += size;
            return at;
        };
        const int normalAt = place(layout.normal, 12);
        const int colorAt = place(layout.color, 4);
        const int uv0At = place(layout.uv0, 8);
        const int uv1At = place(layout.uv1, 8);
        const int tangentAt = place(layout.tangent, 16);
        // Only the layout with an explicit stride differs in how it is stated: its packed size is
        // 12 + 12 + 8 = 32 as well.
        const int stride = layout.stride ? layout.stride : offset;

        std::vector<UInt8> source(std::size_t(stride) * count);
        for (std::size_t i = 0; i < source.size() / 4; ++i)
        {
            // Distinct floats, some with bit patterns no arithmetic keeps.
            const float value = i % 5 == 4 ? -0.0F : float(i) * 0.37F - 3.0F;
            std::memcpy(source.data() + 4 * i, &value, 4);
        }
        const UInt32 oddBits = 0x7FC00001u; // a quiet NaN payload
        // Without uv0 the pattern lands in the first vertex's position x, so the comparison of the
        // two versions then covers a NaN in the arithmetic too.
        std::memcpy(source.data() + (uv0At > 0 ? uv0At : 0), &oddBits, 4);
        auto pointer = [&](int at) -> const UInt8* { return at < 0 ? nullptr : source.data() + at; };

        const std::size_t guard = 64;
        // Both outputs start from the same fill, so comparing them also covers the bytes that
        // neither should touch.
        std::vector<UInt8> fast(std::size_t(layout.recordSize) * count + guard, 0xAB);
        std::vector<UInt8> generic(fast.size(), 0xAB);
        TransformVerticesStrided(source.data(), pointer(normalAt), pointer(colorAt), pointer(uv0At), pointer(uv1At),
                                 pointer(tangentAt), fast.data(), matrix, count, stride);
        TransformVerticesStridedGeneric(source.data(), pointer(normalAt), pointer(colorAt), pointer(uv0At),
                                        pointer(uv1At), pointer(tangentAt), generic.data(), matrix, count, stride);
        EXPECT_EQ(fast, generic);
        for (std::size_t i = fast.size() - guard; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], 0xAB) << "byte " << i << " past the records";

        // The last record by hand: position, normal, copies, tangent.
        const UInt8* in = source.data() + std::size_t(stride) * (count - 1);
        const UInt8* out = fast.data() + std::size_t(layout.recordSize) * (count - 1);
        Vector3f p;
        std::memcpy(&p, in, 12);
        Vector3f expected;
        matrix.MultiplyPoint3(p, expected);
        EXPECT_EQ(std::memcmp(out, &expected, 12), 0);
        out += 12;
        if (normalAt > 0)
        {
            Vector3f n;
            std::memcpy(&n, in + normalAt, 12);
            matrix.MultiplyVector3(n, expected);
            EXPECT_EQ(std::memcmp(out, &expected, 12), 0) << "normals are not renormalised";
            out += 12;
        }
        for (int at : {colorAt, uv0At, uv1At})
        {
            // With no colour in the layout colorAt is -1 and equals the offset of an absent UV.
            // The size is then wrong but unused, as the absent channel is skipped next.
            const int size = at == colorAt ? 4 : 8;
            if (at < 0)
                continue;
            EXPECT_EQ(std::memcmp(out, in + at, std::size_t(size)), 0);
            out += size;
        }
        if (tangentAt > 0)
        {
            Vector3f t;
            std::memcpy(&t, in + tangentAt, 12);
            matrix.MultiplyVector3(t, expected);
            EXPECT_EQ(std::memcmp(out, &expected, 12), 0);
            EXPECT_EQ(std::memcmp(out + 12, in + tangentAt + 12, 4), 0) << "tangent w is copied";
        }
        // The first record's UVs carry the NaN payload unchanged.
        if (uv0At > 0)
        {
            // The offset is that of the destination record, with absent channels left out: 28 when
            // every channel is present, 24 without the colour.
            const int uvOut = 12 + (normalAt > 0 ? 12 : 0) + (colorAt > 0 ? 4 : 0);
            EXPECT_EQ(std::memcmp(fast.data() + uvOut, &oddBits, 4), 0);
        }
    }
}

TEST(TransformVerticesStrided, KernelTablesAreIndexedByExtraWords)
{
    // A kernel of the wrong width shows as a different record size: call the
    // table entries directly on one vertex and check what they write.
    const float source[16] = {1, 2, 3, 0, 0, 1, 10, 11, 12, 13, 14, 15, 1, 0, 0, 1};
    const Matrix4x4f matrix = Matrix4x4f::identity;
    // The index counts the 4-byte words copied after position and normal. At 5 the copy reads the
    // source bytes 24 to 43, which still end before the tangent at 48.
    for (int k = 0; k <= 5; ++k)
    {
        SCOPED_TRACE(k);
        UInt8 out[64 + 16];
        std::memset(out, 0xAB, sizeof(out));
        const UInt8* position = reinterpret_cast<const UInt8*>(source);
        // The second pointer is one stride past the first, which limits the call to a single
        // vertex. The identity matrix lets the output be compared with the source directly.
        s_TransformVertices_Strided_XYZN[k](position, position + 64, position + 24, &matrix, out, 64);
        EXPECT_EQ(std::memcmp(out, source, std::size_t(24 + 4 * k)), 0);
        EXPECT_EQ(out[24 + 4 * k], 0xAB);
        std::memset(out, 0xAB, sizeof(out));
        s_TransformVertices_Strided_XYZNT[k](position, position + 64, position + 24, &matrix, out, 64, position + 48);
        // The tangent follows the copied words, so its place moves with k: at byte 24 for k = 0
        // and at 44 for k = 5, where the record ends at 60.
        EXPECT_EQ(std::memcmp(out + 24 + 4 * k, source + 12, 16), 0);
        EXPECT_EQ(out[40 + 4 * k], 0xAB);
    }
}

TEST(CalculateNormals, AreaWeightedSumsNormalisedAndUnusedVerticesZero)
{
    // Two coplanar triangles (plane z = 1) of different sizes share vertex 0;
    // triangle 2 is tilted and shares nothing; vertex 6 is unused.
    const Vector3f positions[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {-3, 0, 1}, {0, -3, 1},
                                  {5, 0, 0}, {9, 9, 9}, {5, 1, 1}, {5, 0, 1}};
    const int triangles[] = {0, 1, 2, 0, 3, 4, 5, 7, 8};
    Vector3f normals[9];
    // Starting from a nonzero value shows that the sums are cleared first, above all for the
    // unused vertex.
    for (Vector3f& n : normals)
        n = Vector3f(7, 7, 7);
    CalculateNormals(StrideIterator<Vector3f>(const_cast<Vector3f*>(positions), sizeof(Vector3f)), triangles, 9, 3,
                     StrideIterator<Vector3f>(normals, sizeof(Vector3f)));
    // Vertex 0 adds up both coplanar triangles, with cross products of length 1 and 9 along z;
    // vertices 1 and 3 belong to one each. All must come out with length 1.
    for (int v : {0, 1, 3})
    {
        EXPECT_NEAR(normals[v].x, 0.0F, 1e-7F);
        EXPECT_NEAR(normals[v].y, 0.0F, 1e-7F);
        EXPECT_NEAR(normals[v].z, 1.0F, 1e-6F);
    }
    EXPECT_EQ(normals[6], Vector3f(0, 0, 0));
    EXPECT_NEAR(Magnitude(normals[5]), 1.0F, 1e-6F);
    // Zero in gives zero out instead of infinity, so a zero vector stays zero when it is
    // normalised, as the unused vertex needs.
    EXPECT_EQ(FastInvSqrt(0.0F), 0.0F);
    EXPECT_EQ(FastInvSqrt(4.0F), 0.5F);
    EXPECT_EQ(NormalizeFast(Vector3f(0, 0, 0)), Vector3f(0, 0, 0));
}
} // namespace

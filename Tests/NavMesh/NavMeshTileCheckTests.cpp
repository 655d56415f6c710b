/*
 * Checks that a freshly baked tile is accepted and that each of a table of damaged ones is refused
 * with one log line naming the damage. A table case bakes its own tile, finds the sections through
 * TileSections, changes a value in place or shortens the size, and hands the bytes to
 * CheckNavMeshTileData and then to InitNavMeshWithTile, which must refuse them too. The last test
 * adds a good tile to meshes whose polygon limit is one too small and just enough.
 */
#include "Runtime/NavMesh/NavMeshTileCheck.h"

#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <DetourNavMesh.h>
#include <DetourStatus.h>

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The sections of a tile, for damaging them in place.
struct TileSections
{
    // Walks the tile in Detour's order: header, vertices, polygons, links, detail meshes, detail
    // vertices, detail triangles, bounding-volume tree. The offsets come from the header's counts,
    // so build this from an undamaged tile; a count changed later does not move the pointers. They
    // point into the vector's own buffer, so the vector must not be resized while they are in use.
    explicit TileSections(std::vector<unsigned char>& bytes)
    {
        unsigned char* data = bytes.data();
        header = reinterpret_cast<dtMeshHeader*>(data);
        size_t offset = Align4(sizeof(dtMeshHeader));
        offset += Align4(sizeof(float) * 3 * size_t(header->vertCount));
        polys = reinterpret_cast<dtPoly*>(data + offset);
        offset += Align4(sizeof(dtPoly) * size_t(header->polyCount));
        offset += Align4(sizeof(dtLink) * size_t(header->maxLinkCount));
        detailMeshes = reinterpret_cast<dtPolyDetail*>(data + offset);
        offset += Align4(sizeof(dtPolyDetail) * size_t(header->detailMeshCount));
        offset += Align4(sizeof(float) * 3 * size_t(header->detailVertCount));
        detailTris = data + offset;
        offset += Align4(4 * size_t(header->detailTriCount));
        bvTree = reinterpret_cast<dtBVNode*>(data + offset);
    }
    // Rounds up to a multiple of 4, the padding of each section: 5 gives (5 + 3) & ~3 = 8, and 8
    // stays 8.
    static size_t Align4(size_t value) { return (value + 3) & ~size_t(3); }

    // The first off-mesh connection polygon.
    int OffMeshPolygon() const
    {
        // A tile baked without the off-mesh link has no such polygon and gives -1, which must not
        // be used as an index.
        for (int polygon = 0; polygon < header->polyCount; ++polygon)
        {
            if (polys[polygon].getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                return polygon;
        }
        return -1;
    }
    // The first internal neighbour entry of a ground polygon, with the
    // polygon's index.
    unsigned short* FirstInternalNeighbour(int* polygonIndex) const
    {
        for (int polygon = 0; polygon < header->polyCount; ++polygon)
        {
            dtPoly& poly = polys[polygon];
            for (int edge = 0; edge < poly.vertCount; ++edge)
            {
                // An entry is 0 on a border edge and the neighbour's index plus 1 inside the tile,
                // while DT_EXT_LINK marks an edge that leads to another tile. The polygon index is
                // written only when an entry is found.
                if (poly.neis[edge] != 0 && (poly.neis[edge] & DT_EXT_LINK) == 0)
                {
                    *polygonIndex = polygon;
                    return &poly.neis[edge];
                }
            }
        }
        return nullptr;
    }
    // A node of the given kind: a leaf (index >= 0) or an escape.
    int Node(bool leaf) const
    {
        for (int node = 0; node < header->bvNodeCount; ++node)
        {
            // In Detour's tree a leaf keeps its polygon index in i. An inner node keeps minus the
            // number of nodes to skip when its box is missed.
            if ((bvTree[node].i >= 0) == leaf)
                return node;
        }
        return -1;
    }

    dtMeshHeader* header;
    dtPoly* polys;
    dtPolyDetail* detailMeshes;
    unsigned char* detailTris;
    dtBVNode* bvTree;
};

// One row of the case table. The name becomes part of the gtest case name, so it must be unique
// and hold only letters, digits and underscores. The expected text is a part of the log message,
// not the whole of it.
struct DamagedTile
{
    const char* name;
    // Damages the tile; answers the number of bytes to hand in (0: all).
    std::function<size_t(std::vector<unsigned char>&, TileSections&)> damage;
    const char* expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DamagedTile. Without it a failing case would be printed as raw bytes.
void PrintTo(const DamagedTile& tile, std::ostream* out)
{
    *out << tile.name;
}

class NavMeshTileCheckTest : public testing::TestWithParam<DamagedTile>
{
protected:
    static void SetUpTestSuite() { InitializeNavMeshTestClasses(); }
};

TEST(NavMeshTileCheck, AValidRecastTilePasses)
{
    // A plain TEST has no fixture that would do this first.
    InitializeNavMeshTestClasses();
    std::vector<unsigned char> tile = BakeTestTile();
    ASSERT_FALSE(tile.empty());
    LogCapture log;
    EXPECT_TRUE(CheckNavMeshTileData(tile.data(), tile.size()));
    // The bytes are passed by value, so adding the tile to this mesh does not touch the copy that
    // TileSections reads below.
    TestNavMesh mesh(tile);
    EXPECT_NE(mesh.Get(), nullptr);
    EXPECT_TRUE(log.Empty());
    // The baked tile has what the damage below needs.
    TileSections sections(tile);
    // The damage cases use the results of OffMeshPolygon and Node as indices without testing for
    // -1, so a change to the test level must keep these checks true.
    EXPECT_GT(sections.header->bvNodeCount, 1);
    EXPECT_GE(sections.OffMeshPolygon(), 0);
    EXPECT_GE(sections.Node(false), 0);
}

TEST_P(NavMeshTileCheckTest, ADamagedTileIsRefusedWithItsOwnLine)
{
    const DamagedTile damaged = GetParam();
    std::vector<unsigned char> tile = BakeTestTile();
    ASSERT_FALSE(tile.empty());
    // Made before the damage, while the header's counts still give the right offsets.
    TileSections sections(tile);
    size_t size = damaged.damage(tile, sections);
    if (size == 0)
        size = tile.size();

    LogCapture log;
    EXPECT_FALSE(CheckNavMeshTileData(tile.data(), size));
    std::vector<LoggedEntry> entries = log.Entries();
    // Asserted, because the next lines read the first entry. A single entry also means that the
    // check stops at the first damage it reports.
    ASSERT_EQ(entries.size(), 1u);
    // With position 0, rfind can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(entries[0].message.rfind("Navigation mesh tile refused: ", 0), 0u) << entries[0].message;
    EXPECT_NE(entries[0].message.find(damaged.expected), std::string::npos) << entries[0].message;

    // The library never sees it.
    dtNavMesh* mesh = dtAllocNavMesh();
    EXPECT_EQ(InitNavMeshWithTile(*mesh, tile.data(), int(size), 0), DT_FAILURE | DT_INVALID_PARAM);
    dtFreeNavMesh(mesh);
}

// Many of the lambdas rely on the comma operator: the assignment happens first, then 0 is
// answered, which stands for the whole tile. OneByteShort answers a size instead, and the buffer
// itself keeps its full length. Several bounds cases use the first value out of range, such as
// vertex index vertCount where vertCount - 1 is the last valid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavMeshTileCheckTest,
    testing::Values(
        DamagedTile{"WrongMagic", [](auto&, TileSections& tile) -> size_t { return tile.header->magic = 0, 0; },
                    "magic number"},
        DamagedTile{"WrongVersion",
                    [](auto&, TileSections& tile) -> size_t
                    { return tile.header->version = DT_NAVMESH_VERSION - 1, 0; },
                    "version is 6, not 7"},
        DamagedTile{"OneByteShort", [](auto& bytes, TileSections&) -> size_t { return bytes.size() - 1; },
                    "are fewer than the"},
        DamagedTile{"NegativeCount", [](auto&, TileSections& tile) -> size_t { return tile.header->vertCount = -1, 0; },
                    "vertCount is negative (-1)"},
        DamagedTile{"VertexPastTheCount",
                    [](auto&, TileSections& tile) -> size_t
                    { return tile.polys[0].verts[1] = (unsigned short)tile.header->vertCount, 0; },
                    "polygon 0 names vertex"},
        DamagedTile{"DetailRangePastItsArray",
                    [](auto&, TileSections& tile) -> size_t
                    { return tile.detailMeshes[0].triBase = unsigned(tile.header->detailTriCount), 0; },
                    "detail mesh of polygon 0 names detail triangles"},
        DamagedTile{"OffMeshBasePastThePolygons",
                    [](auto&, TileSections& tile) -> size_t
                    { return tile.header->offMeshBase = tile.header->polyCount, 0; },
                    "off-mesh base"},
        DamagedTile{"NoLink", [](auto&, TileSections& tile) -> size_t { return tile.header->maxLinkCount = 0, 0; },
                    "no link"},
        DamagedTile{"NeighbourPastThePolygons",
                    [](auto&, TileSections& tile) -> size_t
                    {
                        int polygon = 0;
                        // Entries hold the index plus 1, so polyCount + 1 names index polyCount:
                        // with 10 polygons, 11 names polygon 10 while the last one is 9.
                        return *tile.FirstInternalNeighbour(&polygon) = (unsigned short)(tile.header->polyCount + 1), 0;
                    },
                    "names neighbour"},
        // A link to a polygon that does not share the edge: the library's ray
        // walk could circle for ever.
        DamagedTile{"NeighbourNotSharingTheEdge",
                    [](auto&, TileSections& tile) -> size_t
                    {
                        int polygon = 0;
                        // The search also sets the polygon, which picks the replacement: 2 names
                        // polygon 1, and 1 names polygon 0. Both are in range, so a bounds check
                        // alone would accept them.
                        unsigned short* neighbour = tile.FirstInternalNeighbour(&polygon);
                        // In the baked level the first link runs from
                        // polygon 0 to polygon 3: polygon 1 is not across it.
                        return *neighbour = (unsigned short)(polygon == 0 ? 2 : 1), 0;
                    },
                    "which that polygon does not share back"},
        DamagedTile{"GroundPolygonWithoutADetailMesh",
                    [](auto&, TileSections& tile) -> size_t
                    {
                        // Detour puts off-mesh polygons after the ground ones and keeps detail
                        // meshes only for the ground ones. Once this polygon counts as ground, its
                        // index lies past the end of that array.
                        tile.polys[tile.OffMeshPolygon()].setType(DT_POLYTYPE_GROUND);
                        return 0;
                    },
                    "has no detail mesh"},
        DamagedTile{"LeafPastThePolygons",
                    [](auto&, TileSections& tile) -> size_t
                    { return tile.bvTree[tile.Node(true)].i = tile.header->polyCount, 0; },
                    "names polygon"},
        DamagedTile{"EscapePastTheNodes",
                    [](auto&, TileSections& tile) -> size_t
                    {
                        // Picks an inner node. The next case stores INT_MIN in such a node; its
                        // magnitude, 2147483648, does not fit in an int, so negating it as an int
                        // would overflow.
                        const int node = tile.Node(false);
                        // An escape by k from node n leads to n + k, and reaching bvNodeCount ends
                        // the walk. This one goes one further: with 10 nodes and n = 0, i becomes
                        // -11 and the target is 11.
                        return tile.bvTree[node].i = -(tile.header->bvNodeCount - node + 1), 0;
                    },
                    "escapes by"},
        DamagedTile{"EscapeOfIntMin",
                    [](auto&, TileSections& tile) -> size_t { return tile.bvTree[tile.Node(false)].i = INT_MIN, 0; },
                    "escapes by 2147483648"},
        DamagedTile{"OffMeshPolygonWithOneVertex",
                    [](auto&, TileSections& tile) -> size_t
                    { return tile.polys[tile.OffMeshPolygon()].vertCount = 1, 0; },
                    "has 1 vertices, not 2"},
        DamagedTile{"NoBoundaryEdge",
                    [](auto&, TileSections& tile) -> size_t
                    {
                        // Every detail triangle of polygon 0 loses its edge flags.
                        const dtPolyDetail& detail = tile.detailMeshes[0];
                        // A detail triangle takes 4 bytes: three vertex indices, then the edge
                        // flags. With triBase 5, triangle 2 has its flags at byte (5 + 2) * 4 + 3
                        // = 31.
                        for (int triangle = 0; triangle < detail.triCount; ++triangle)
                            tile.detailTris[(detail.triBase + unsigned(triangle)) * 4 + 3] = 0;
                        return 0;
                    },
                    "no triangle edge on the polygon's boundary"},
        // A mesh of this tile would have tiles of no width: its area queries
        // would walk cells past counting.
        DamagedTile{"NoExtent",
                    [](auto&, TileSections& tile) -> size_t { return tile.header->bmax[0] = tile.header->bmin[0], 0; },
                    "narrower than its agent radius"},
        // The crowd's grid would assert on a cell of 0.
        DamagedTile{"AgentRadiusZero",
                    [](auto&, TileSections& tile) -> size_t { return tile.header->walkableRadius = 0.0F, 0; },
                    "agent radius 0 is not a positive size"},
        DamagedTile{"NotFinite",
                    [](auto& bytes, TileSections&) -> size_t
                    {
                        // TileSections keeps no vertex pointer, but the vertices start right after
                        // the padded header. Index 1 is the y of the first vertex.
                        float* vertices =
                            reinterpret_cast<float*>(bytes.data() + TileSections::Align4(sizeof(dtMeshHeader)));
                        vertices[1] = std::numeric_limits<float>::infinity();
                        return 0;
                    },
                    "not finite"},
        // Finite, but its squared distances overflow: the library's nearest
        // edge search finds no edge and reads through a null pointer.
        DamagedTile{"VertexFarAway",
                    [](auto& bytes, TileSections&) -> size_t
                    {
                        float* vertices =
                            reinterpret_cast<float*>(bytes.data() + TileSections::Align4(sizeof(dtMeshHeader)));
                        // The square of this is 9e44, past the largest float of about 3.4e38. The
                        // value itself is finite, so a test for infinity alone would let it pass.
                        vertices[0] = 3.0e22F;
                        return 0;
                    },
                    "lies beyond 1e+09 units"}),
    [](const testing::TestParamInfo<DamagedTile>& info) { return std::string(info.param.name); });

TEST(NavMeshTileCheck, AddingATileChecksItAndItsPolygonCount)
{
    InitializeNavMeshTestClasses();
    std::vector<unsigned char> tile = BakeTestTile();
    // Read in place, so the header stays valid only as long as the vector is neither resized nor
    // destroyed.
    const dtMeshHeader& header = *reinterpret_cast<const dtMeshHeader*>(tile.data());
    dtNavMeshParams params{};
    params.orig[0] = header.bmin[0];
    params.orig[1] = header.bmin[1];
    params.orig[2] = header.bmin[2];
    // The grid is fitted to the tile: its origin is the tile's lower corner and one grid cell is
    // as large as the tile. Detour lays tiles out over x and z, so tileHeight comes from z and not
    // from y.
    params.tileWidth = header.bmax[0] - header.bmin[0];
    params.tileHeight = header.bmax[2] - header.bmin[2];
    params.maxTiles = 4;

    // One polygon too few, then exactly enough, which shows that the limit itself is allowed. With
    // a polyCount of 10 the passes use 9 and 10.
    for (const int maxPolys : {header.polyCount - 1, header.polyCount})
    {
        params.maxPolys = maxPolys;
        dtNavMesh* mesh = dtAllocNavMesh();
        ASSERT_TRUE(dtStatusSucceed(mesh->init(&params)));
        // Made anew in each pass, so that the accepted tile is not judged by the line logged for
        // the refused one.
        LogCapture log;
        UInt32 reference = 0;
        const UInt32 status = AddNavMeshTile(*mesh, tile.data(), int(tile.size()), 0, 0, &reference);
        if (maxPolys < header.polyCount)
        {
            EXPECT_EQ(status, DT_FAILURE | DT_INVALID_PARAM);
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].message.find("polygons, more than the"), std::string::npos);
        }
        else
        {
            EXPECT_TRUE(dtStatusSucceed(status));
            EXPECT_NE(reference, 0u);
            EXPECT_TRUE(log.Empty());
        }
        // The mesh uses the tile's bytes in place, so it is freed in each pass while the vector is
        // still alive.
        dtFreeNavMesh(mesh);
    }
}
} // namespace

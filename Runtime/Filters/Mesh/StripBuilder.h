#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Filters/Mesh/ChunkedArray.h"

// One triangle of the adjacency table. vertex holds its indices in input
// order (which defines its winding). link[e] is the neighbour across edge e:
// bits 0-29 the neighbour's face index, bits 30-31 the number of the same edge
// inside the neighbour; all bits set for a border edge. Edges 0, 1 and 2 join
// (vertex[0], vertex[1]), (vertex[0], vertex[2]) and (vertex[1], vertex[2]).
struct AdjacencyFace
{
    static constexpr UInt32 kNoLink = 0xFFFFFFFFu;
    static constexpr UInt32 kFaceMask = 0x3FFFFFFFu;
    static constexpr UInt8 kNoEdge = 255;

    UInt32 vertex[3];
    UInt32 link[3];

    // The number of the undirected edge {u, v}; kNoEdge when it is none.
    UInt8 EdgeIndex(UInt32 u, UInt32 v) const;
    // The vertex off the undirected edge {u, v}; all bits set when {u, v} is no
    // edge of this face.
    UInt32 ThirdVertex(UInt32 u, UInt32 v) const;
    // With swap set u and v are exchanged first. 0 for vertex[0]->vertex[1],
    // 1 for vertex[2]->vertex[0], 2 for vertex[1]->vertex[2], else kNoEdge.
    UInt8 DirectedEdgeIndex(UInt32 u, UInt32 v, bool swap) const;
};

// One edge while the links are built: its two vertices (low < high or equal)
// and the face adding it.
struct AdjacencyEdge
{
    UInt32 low;
    UInt32 high;
    UInt32 face;
};

// The faces of a triangle list with links to their neighbours.
struct FaceAdjacency
{
    FaceAdjacency() = default;
    ~FaceAdjacency();
    FaceAdjacency(const FaceAdjacency&) = delete;
    FaceAdjacency& operator=(const FaceAdjacency&) = delete;

    // Room for faceCount faces; false when it cannot be allocated.
    bool Allocate(UInt32 faceCount);
    // Appends a face with three border links and its three edges.
    void AddFace(UInt32 a, UInt32 b, UInt32 c);
    // Links the faces that share an edge; false when an edge has three or
    // more faces. Frees the edges.
    bool LinkSharedEdges();
    // Links faces a and b across their edge {u, v}; false when {u, v} is not
    // an edge of both.
    bool LinkFaces(UInt32 a, UInt32 b, UInt32 u, UInt32 v);
    void FreeEdges();

    AdjacencyFace* faces = nullptr;
    UInt32 faceCount = 0;
    AdjacencyEdge* edges = nullptr;
    UInt32 edgeCount = 0;
};

// What StripBuilder::Build found: after a successful build, one strip.
struct StripBuilderResult
{
    UInt32 stripCount = 0;
    const UInt32* stripLengths = nullptr;
    const UInt32* stripIndices = nullptr;
};

// Turns a triangle list into triangle strips and joins them into one strip
// with degenerate joins, keeping the winding of every input triangle. Faces
// are visited from the least to the most connected; from each face not yet in
// a strip the longest of three candidate strips (one per edge of the face,
// walked forward and backward) is taken.
class StripBuilder
{
public:
    StripBuilder() = default;
    ~StripBuilder() { Release(); }
    StripBuilder(const StripBuilder&) = delete;
    StripBuilder& operator=(const StripBuilder&) = delete;

    // Releases any earlier state and builds the adjacency of faceCount
    // triangles, from indices16 when given, else from indices32. False (with
    // no message) when an edge has more than two faces or memory runs out.
    bool BuildAdjacency(UInt32 faceCount, const UInt16* indices16, const UInt32* indices32);
    // Computes the strips and joins them; the result stays valid until
    // Release or the next BuildAdjacency. False without an adjacency or when
    // memory runs out.
    bool Build(StripBuilderResult& result);
    void Release();

private:
    struct Scratch;

    // Grows the best strip from face; returns the faces it covers, 0 when
    // memory ran out.
    UInt32 GrowBestStrip(UInt32 face, Scratch& scratch);
    UInt32 WalkStrip(UInt32 face, UInt32 oldest, UInt32 middle, UInt32* strip, UInt32* faces, UInt8* flags,
                     int parity) const;
    bool JoinStrips(StripBuilderResult& result);

    FaceAdjacency* m_Adjacency = nullptr;
    UInt8* m_Taken = nullptr;
    UInt32 m_StripCount = 0;
    ChunkedArray m_StripLengths;
    ChunkedArray m_StripIndices;
    UInt32 m_JoinedLength = 0;
    ChunkedArray m_JoinedStrip;
};

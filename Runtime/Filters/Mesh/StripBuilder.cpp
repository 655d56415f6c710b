/*
 * Turns a triangle list into one triangle strip. BuildAdjacency copies the faces, sorts their
 * edges and links the faces that share one; Build then grows strips over those links until every
 * face is covered, and JoinStrips connects them with repeated indices. Build needs a successful
 * BuildAdjacency before it and can be repeated on the same adjacency. The strip lists and the
 * joined length are members that each Build clears, and the result points at the joined length, so
 * it must not outlive the builder or its next Build.
 */
#include "Runtime/Filters/Mesh/StripBuilder.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Filters/Mesh/RadixRankSorter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Face indices must fit the 30 bits of a link, and three edges per face a
// 32-bit count.
const UInt32 kMaxFaces = 0x3FFFFFFFu / 3;

// An empty request still asks for one element, so a null return can be taken as a failed
// allocation.
template <class T> T* AllocateArray(std::size_t count)
{
    return static_cast<T*>(AllocateWithLabel(sizeof(T) * (count == 0 ? 1 : count), 16, kMemGeometryTemp,
                                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

template <class T> void FreeArray(T*& memory)
{
    if (memory != nullptr)
        FreeWithLabel(memory, kMemGeometryTemp);
    memory = nullptr;
}
} // namespace

// Numbers the edges 0 for vertices 0-1, 1 for 0-2 and 2 for 1-2, in either direction; the link
// array uses the same numbering. In a face with repeated vertices the first matching edge is
// returned.
UInt8 AdjacencyFace::EdgeIndex(UInt32 u, UInt32 v) const
{
    if ((vertex[0] == u && vertex[1] == v) || (vertex[0] == v && vertex[1] == u))
        return 0;
    if ((vertex[0] == u && vertex[2] == v) || (vertex[0] == v && vertex[2] == u))
        return 1;
    if ((vertex[1] == u && vertex[2] == v) || (vertex[1] == v && vertex[2] == u))
        return 2;
    return kNoEdge;
}

UInt32 AdjacencyFace::ThirdVertex(UInt32 u, UInt32 v) const
{
    switch (EdgeIndex(u, v))
    {
    case 0:
        return vertex[2];
    case 1:
        return vertex[1];
    case 2:
        return vertex[0];
    default:
        return 0xFFFFFFFFu;
    }
}

// Matches only an edge that runs along the face's own winding, 0 to 1, 1 to 2 or 2 to 0, which
// EdgeIndex ignores. With swap the edge is looked up as v to u.
UInt8 AdjacencyFace::DirectedEdgeIndex(UInt32 u, UInt32 v, bool swap) const
{
    if (swap)
        std::swap(u, v);
    if (u == vertex[0] && v == vertex[1])
        return 0;
    if (u == vertex[2] && v == vertex[0])
        return 1;
    if (u == vertex[1] && v == vertex[2])
        return 2;
    return kNoEdge;
}

FaceAdjacency::~FaceAdjacency()
{
    FreeArray(faces);
    FreeEdges();
}

void FaceAdjacency::FreeEdges()
{
    FreeArray(edges);
    edgeCount = 0;
}

bool FaceAdjacency::Allocate(UInt32 count)
{
    faces = AllocateArray<AdjacencyFace>(count);
    edges = AllocateArray<AdjacencyEdge>(std::size_t(count) * 3);
    faceCount = 0;
    edgeCount = 0;
    return faces != nullptr && edges != nullptr;
}

void FaceAdjacency::AddFace(UInt32 a, UInt32 b, UInt32 c)
{
    AdjacencyFace& face = faces[faceCount];
    face.vertex[0] = a;
    face.vertex[1] = b;
    face.vertex[2] = c;
    face.link[0] = face.link[1] = face.link[2] = AdjacencyFace::kNoLink;
    const UInt32 pairs[3][2] = {{a, b}, {a, c}, {b, c}};
    // Storing the smaller vertex first makes the edge 7-3 of one face and 3-7 of its neighbour
    // compare equal when the edges are sorted.
    for (const auto& pair : pairs)
        edges[edgeCount++] = AdjacencyEdge{std::min(pair[0], pair[1]), std::max(pair[0], pair[1]), faceCount};
    ++faceCount;
}

bool FaceAdjacency::LinkFaces(UInt32 a, UInt32 b, UInt32 u, UInt32 v)
{
    const UInt8 edgeA = faces[a].EdgeIndex(u, v);
    const UInt8 edgeB = faces[b].EdgeIndex(u, v);
    if (edgeA == AdjacencyFace::kNoEdge || edgeB == AdjacencyFace::kNoEdge)
        return false;
    // A link holds the neighbour's index in its low 30 bits and the neighbour's edge number in the
    // top two: face 5 reached through its edge 2 is stored as 0x80000005.
    faces[a].link[edgeA] = b | (UInt32(edgeB) << 30);
    faces[b].link[edgeB] = a | (UInt32(edgeA) << 30);
    return true;
}

// Sorting brings equal edges next to each other, so one pass over the sorted order finds the faces
// on both sides. The edge list is freed at the end, as the links replace it.
bool FaceAdjacency::LinkSharedEdges()
{
    UInt32* keys = AllocateArray<UInt32>(edgeCount);
    if (keys == nullptr)
        return false;
    // Three stable sorts: by face, then low, then high, so the edges end up
    // ordered by (high, low, face).
    RadixRankSorter sorter;
    const UInt32 AdjacencyEdge::*const fields[3] = {&AdjacencyEdge::face, &AdjacencyEdge::low, &AdjacencyEdge::high};
    for (const auto field : fields)
    {
        for (UInt32 i = 0; i < edgeCount; ++i)
            keys[i] = edges[i].*field;
        // The same sorter must serve all three sorts, because each starts from the ranks of the
        // one before. Signed order puts vertex indices from 0x80000000 up first, which does no
        // harm: only equal edges being adjacent matters.
        if (!sorter.Sort(keys, edgeCount, true).IsValid())
        {
            FreeArray(keys);
            return false;
        }
    }
    FreeArray(keys);

    const UInt32* order = sorter.GetRanks();
    bool linked = true;
    UInt32 first = 0;
    while (first < edgeCount && linked)
    {
        const AdjacencyEdge& edge = edges[order[first]];
        UInt32 end = first + 1;
        while (end < edgeCount && edges[order[end]].low == edge.low && edges[order[end]].high == edge.high)
            ++end;
        // A group of one is a border edge and keeps kNoLink, two faces are linked, and an edge
        // used three or more times fails the whole build. A face a, a, b lists the edge a-b twice
        // and is linked to itself; WalkStrip stops there because the face is already flagged.
        const UInt32 groupSize = end - first;
        if (groupSize == 2)
            linked = LinkFaces(edge.face, edges[order[first + 1]].face, edge.low, edge.high);
        else if (groupSize > 2)
            linked = false;
        first = end;
    }
    FreeEdges();
    return linked;
}

bool StripBuilder::BuildAdjacency(UInt32 faceCount, const UInt16* indices16, const UInt32* indices32)
{
    Release();
    if (faceCount > kMaxFaces || (indices16 == nullptr && indices32 == nullptr))
        return false;
    m_Adjacency = new (std::nothrow) FaceAdjacency();
    if (m_Adjacency == nullptr)
        return false;
    bool built = m_Adjacency->Allocate(faceCount);
    if (built)
    {
        for (UInt32 i = 0; i < faceCount; ++i)
        {
            // The 16-bit indices win when both arrays are given.
            if (indices16 != nullptr)
                m_Adjacency->AddFace(indices16[i * 3], indices16[i * 3 + 1], indices16[i * 3 + 2]);
            else
                m_Adjacency->AddFace(indices32[i * 3], indices32[i * 3 + 1], indices32[i * 3 + 2]);
        }
        built = m_Adjacency->LinkSharedEdges();
    }
    if (!built)
    {
        delete m_Adjacency;
        m_Adjacency = nullptr;
    }
    return built;
}

void StripBuilder::Release()
{
    m_JoinedStrip.Clear();
    m_StripIndices.Clear();
    m_StripLengths.Clear();
    m_JoinedLength = 0;
    m_StripCount = 0;
    FreeArray(m_Taken);
    delete m_Adjacency;
    m_Adjacency = nullptr;
}

// The buffers of the three candidate strips, allocated once per build.
struct StripBuilder::Scratch
{
    UInt32* strips[3] = {nullptr, nullptr, nullptr};
    UInt32* faces[3] = {nullptr, nullptr, nullptr};
    UInt8* flags = nullptr;

    bool Allocate(UInt32 faceCount)
    {
        for (int j = 0; j < 3; ++j)
        {
            // The two walks together cover at most faceCount different faces, which take faceCount
            // + 2 indices, and GrowBestStrip may put one repeated index in front.
            strips[j] = AllocateArray<UInt32>(std::size_t(faceCount) + 5);
            faces[j] = AllocateArray<UInt32>(std::size_t(faceCount) + 2);
        }
        flags = AllocateArray<UInt8>(faceCount);
        for (int j = 0; j < 3; ++j)
        {
            if (strips[j] == nullptr || faces[j] == nullptr)
                return false;
        }
        return flags != nullptr;
    }
    ~Scratch()
    {
        for (int j = 0; j < 3; ++j)
        {
            FreeArray(strips[j]);
            FreeArray(faces[j]);
        }
        FreeArray(flags);
    }
};

// Extends a strip from face across the edge oldest-middle, one neighbour at a time, and returns
// the number of indices written, which is the number of faces plus 2. The starting face's flag is
// not tested, so the backward walk can begin on a face the forward walk has flagged. The parity
// passed in is that of the first face; it flips before each neighbour is tested.
UInt32 StripBuilder::WalkStrip(UInt32 face, UInt32 oldest, UInt32 middle, UInt32* strip, UInt32* faces, UInt8* flags,
                               int parity) const
{
    const AdjacencyFace* table = m_Adjacency->faces;
    strip[0] = oldest;
    strip[1] = middle;
    UInt32 length = 2;
    UInt32 faceCount = 0;
    for (;;)
    {
        // In face 0, 1, 2 entered with oldest 0 and middle 1, the newest vertex is 2 and the strip
        // leaves through the edge 1-2.
        const UInt32 newest = table[face].ThirdVertex(oldest, middle);
        strip[length++] = newest;
        faces[faceCount++] = face;
        flags[face] = 1;
        const UInt8 edge = table[face].EdgeIndex(middle, newest);
        // A face with repeated vertices may not hold the edge as numbered.
        if (edge == AdjacencyFace::kNoEdge)
            break;
        const UInt32 link = table[face].link[edge];
        if (link == AdjacencyFace::kNoLink)
            break;
        parity ^= 1;
        const UInt32 neighbour = link & AdjacencyFace::kFaceMask;
        // The strip's alternating winding needs newest->middle in the neighbour
        // on odd steps and middle->newest on even ones.
        const UInt8 directed = table[neighbour].DirectedEdgeIndex(middle, newest, parity != 0);
        if (flags[neighbour] != 0 || directed == AdjacencyFace::kNoEdge)
            break;
        oldest = middle;
        middle = newest;
        face = neighbour;
    }
    return length;
}

// Tries a strip from each of the face's three edges, walking both ways, keeps the longest and
// stores it with its winding corrected. Returns the number of faces covered, or 0 when a list
// could not store its part; a real strip covers at least one face, so 0 is free to mean failure.
UInt32 StripBuilder::GrowBestStrip(UInt32 face, Scratch& scratch)
{
    const UInt32* v = m_Adjacency->faces[face].vertex;
    const UInt32 starts[3][2] = {{v[0], v[1]}, {v[2], v[0]}, {v[1], v[2]}};
    UInt32 lengths[3];
    UInt32 forwardLengths[3];
    // The scratch flags equal the taken flags between candidates: a walk sets
    // flags only for the faces it appends, so putting those back restores
    // them without copying every face's flag per candidate. Only the entries
    // a walk writes are read back, so the buffers need no clearing either.
    for (int j = 0; j < 3; ++j)
    {
        UInt32* strip = scratch.strips[j];
        UInt32* faces = scratch.faces[j];
        const UInt32 forward = WalkStrip(face, starts[j][0], starts[j][1], strip, faces, scratch.flags, 0);
        // Reversing puts the start face last, so the second walk can go on from it in the opposite
        // direction. If the first walk gave 0 1 2 3, the strip is now 3 2 1 0, and the second
        // starts at 2 1, writes 0 again as its first new vertex and continues. Those three shared
        // indices, and the one shared face, are counted once, hence the - 3.
        std::reverse(strip, strip + forward);
        std::reverse(faces, faces + forward - 2);
        const UInt32 backward = WalkStrip(face, strip[forward - 3], strip[forward - 2], strip + forward - 3,
                                          faces + forward - 3, scratch.flags, 1);
        lengths[j] = forward + backward - 3;
        forwardLengths[j] = forward;
        for (UInt32 i = 0; i < lengths[j] - 2; ++i)
            scratch.flags[faces[i]] = m_Taken[faces[i]];
    }
    int best = 0;
    for (int j = 1; j < 3; ++j)
    {
        // On equal lengths the earlier start is kept.
        if (lengths[j] > lengths[best])
            best = j;
    }
    UInt32 length = lengths[best];
    const UInt32 forward = forwardLengths[best];
    UInt32* strip = scratch.strips[best];
    // Taken before an index may be repeated below, so the extra triangle without area is not
    // counted as a face.
    const UInt32 covered = length - 2;
    for (UInt32 i = 0; i < covered; ++i)
    {
        m_Taken[scratch.faces[best][i]] = 1;
        scratch.flags[scratch.faces[best][i]] = 1;
    }

    // A strip whose forward part has an odd length starts with the wrong
    // winding.
    if (forward & 1)
    {
        // With one or two triangles, swapping the middle indices is enough: 2 1 0 becomes 2 0 1,
        // the same face turned the other way.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip, strip + length);
            // Reversing an odd-length strip flips its winding. An even-length one keeps it, and
            // since forward is odd here that is the case when the difference is odd. The first
            // index is then repeated, which shifts every triangle by one position and so flips it:
            // f e d c b a becomes f f e d c b a.
            if ((length - forward) & 1)
            {
                std::memmove(strip + 1, strip, length * sizeof(UInt32));
                ++length;
            }
        }
    }
    for (UInt32 i = 0; i < length; ++i)
    {
        if (!m_StripIndices.Store(strip[i]))
            return 0;
    }
    if (!m_StripLengths.Store(length))
        return 0;
    return covered;
}

// Grows strips greedily, starting from the faces with the fewest neighbours, and leaves the
// adjacency in place whether it succeeds or not.
bool StripBuilder::Build(StripBuilderResult& result)
{
    if (m_Adjacency == nullptr)
        return false;
    m_JoinedStrip.Clear();
    m_StripIndices.Clear();
    m_StripLengths.Clear();
    m_StripCount = 0;
    m_JoinedLength = 0;
    FreeArray(m_Taken);

    const UInt32 faceCount = m_Adjacency->faceCount;
    m_Taken = AllocateArray<UInt8>(faceCount);
    UInt32* connectivity = AllocateArray<UInt32>(faceCount);
    Scratch scratch;
    bool built = m_Taken != nullptr && connectivity != nullptr && scratch.Allocate(faceCount);
    RadixRankSorter sorter;
    if (built)
    {
        std::memset(m_Taken, 0, faceCount);
        std::memset(scratch.flags, 0, faceCount);
        // Faces with few links are easily cut off once their neighbours are taken, so the
        // ascending sort below offers them as starting points first.
        for (UInt32 i = 0; i < faceCount; ++i)
        {
            const UInt32* links = m_Adjacency->faces[i].link;
            connectivity[i] = UInt32(links[0] != AdjacencyFace::kNoLink) + UInt32(links[1] != AdjacencyFace::kNoLink) +
                              UInt32(links[2] != AdjacencyFace::kNoLink);
        }
        built = sorter.Sort(connectivity, faceCount, false).IsValid();
    }
    if (built)
    {
        const UInt32* order = sorter.GetRanks();
        UInt32 covered = 0;
        UInt32 cursor = 0;
        while (covered != faceCount)
        {
            // Taken faces stay taken, so the cursor need not go back. While covered is below
            // faceCount an untaken face remains ahead, which keeps the cursor inside the order.
            while (m_Taken[order[cursor]] != 0)
                ++cursor;
            const UInt32 grown = GrowBestStrip(order[cursor], scratch);
            if (grown == 0)
            {
                built = false;
                break;
            }
            ++m_StripCount;
            covered += grown;
        }
    }
    FreeArray(m_Taken);
    FreeArray(connectivity);
    if (!built)
        return false;
    // The result briefly describes the separate strips, the form JoinStrips reads, before it is
    // overwritten with the single joined one.
    result.stripCount = m_StripCount;
    result.stripLengths = m_StripLengths.Collapse();
    result.stripIndices = m_StripIndices.Collapse();
    if (result.stripLengths == nullptr || result.stripIndices == nullptr)
        return false;
    return JoinStrips(result);
}

// Links consecutive strips by repeating the last index of one and the first of the next, which
// adds only triangles without area. Strips 0 1 2 and 5 6 7 become 0 1 2 2 5 5 5 6 7: after 2 and 5
// the length is 5, so one more 5 brings the second strip to position 6.
bool StripBuilder::JoinStrips(StripBuilderResult& result)
{
    m_JoinedLength = 0;
    const UInt32* strip = result.stripIndices;
    UInt32 previousLast = 0;
    for (UInt32 k = 0; k < result.stripCount; ++k)
    {
        const UInt32* indices = strip;
        UInt32 length = result.stripLengths[k];
        strip += length;
        if (k > 0)
        {
            if (!m_JoinedStrip.Store(previousLast) || !m_JoinedStrip.Store(indices[0]))
                return false;
            m_JoinedLength += 2;
            // Keep the next strip's first triangle on an even position.
            if (m_JoinedLength & 1)
            {
                // A strip that already begins with a repeated index drops it instead of gaining
                // another. Its first real triangle stood on an odd position and still does, so its
                // winding holds with one index fewer.
                if (indices[0] == indices[1])
                {
                    ++indices;
                    --length;
                }
                else
                {
                    if (!m_JoinedStrip.Store(indices[0]))
                        return false;
                    ++m_JoinedLength;
                }
            }
        }
        for (UInt32 i = 0; i < length; ++i)
        {
            if (!m_JoinedStrip.Store(indices[i]))
                return false;
        }
        m_JoinedLength += length;
        previousLast = indices[length - 1];
    }
    const UInt32* joined = m_JoinedStrip.Collapse();
    if (joined == nullptr)
        return false;
    result.stripCount = 1;
    // Points into the builder itself, so the length changes with the next Build or Release.
    result.stripLengths = &m_JoinedLength;
    result.stripIndices = joined;
    return true;
}

/*
 * Merges vertices that share a position and, for skinned meshes, matching bone influences, then
 * redirects the triangle indices. Input is validated first, then one pass looks each vertex up in
 * a chained hash table of the vertices kept so far and compacts the arrays in place. remap links
 * each old vertex to its new index: positions A, B, A, C give 0, 1, 0, 2.
 */
#include "Runtime/Math/WeldVertices.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

// Two influences match when they name the same bones with weights closer than
// this.
static const float kWeightTolerance = 0.000001F;

static uint32_t HashPosition(const Vector3f& p)
{
    uint32_t x;
    uint32_t y;
    uint32_t z;
    std::memcpy(&x, &p.x, sizeof(x));
    std::memcpy(&y, &p.y, sizeof(y));
    std::memcpy(&z, &p.z, sizeof(z));
    const uint32_t h = (y * 11U + x - z * 17U) & 0x7FFFFFFFU;
    return h ^ (h >> 12) ^ (h >> 22);
}

static bool SameInfluence(const BoneInfluence& a, const BoneInfluence& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (a.boneIndex[i] != b.boneIndex[i])
            return false;
        // Written as a negated less-than so that a not-a-number weight counts as a mismatch.
        if (!(Abs(a.weight[i] - b.weight[i]) < kWeightTolerance))
            return false;
    }
    return true;
}

bool WeldVertices(std::vector<Vector3f>& vertices, std::vector<BoneInfluence>& skin, std::vector<uint16_t>& indices,
                  std::vector<int>& remap)
{
    const size_t vertexCount = vertices.size();
    const bool hasSkin = !skin.empty();
    if (hasSkin && skin.size() != vertexCount)
    {
        ErrorString(
            Format("Cannot weld vertices: the mesh has %zu vertices but %zu skin weights.", vertexCount, skin.size()));
        remap.clear();
        return false;
    }
    // All indices are checked before anything is moved, so a failure leaves vertices, skin and
    // indices as they were.
    for (uint16_t index : indices)
    {
        if (index >= vertexCount)
        {
            ErrorString(Format("Cannot weld vertices: triangle index %u is out of range for %zu vertices.",
                               static_cast<unsigned>(index), vertexCount));
            remap.clear();
            return false;
        }
    }

    size_t bucketCount = 1;
    // A power of two lets a mask replace the remainder: 5 vertices give 8 buckets and mask 7. No
    // vertices still give one bucket.
    while (bucketCount < vertexCount)
        bucketCount <<= 1;
    const uint32_t bucketMask = static_cast<uint32_t>(bucketCount - 1);

    // Bucket heads, then one chain link per kept vertex; -1 ends a chain.
    std::vector<int> table(bucketCount + vertexCount, -1);
    int* heads = table.data();
    int* next = table.data() + bucketCount;

    remap.resize(vertexCount);
    int kept = 0;
    for (size_t j = 0; j < vertexCount; ++j)
    {
        const Vector3f position = vertices[j];
        const uint32_t bucket = HashPosition(position) & bucketMask;

        int match = heads[bucket];
        while (match != -1)
        {
            if (vertices[match] == position && (!hasSkin || SameInfluence(skin[match], skin[j])))
                break;
            match = next[match];
        }
        if (match != -1)
        {
            remap[j] = match;
            continue;
        }

        // Kept vertices are compacted in place: kept <= j, so vertex j has
        // already been read.
        remap[j] = kept;
        vertices[kept] = position;
        if (hasSkin)
            skin[kept] = skin[j];
        next[kept] = heads[bucket];
        heads[bucket] = kept;
        ++kept;
    }

    // Nothing merged also returns false, but remap then holds the identity mapping, whereas the
    // error paths empty it.
    if (static_cast<size_t>(kept) == vertexCount)
        return false;

    vertices.resize(kept);
    if (hasSkin)
        skin.resize(kept);
    // The narrowing cast loses nothing, since a new index is never larger than the old one.
    for (uint16_t& index : indices)
        index = static_cast<uint16_t>(remap[index]);
    return true;
}

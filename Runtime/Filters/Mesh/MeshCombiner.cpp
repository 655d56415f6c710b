/*
 * Joins several meshes into one output mesh in two stages, so that a bad input is found before the
 * output changes. The first stage only reads: it adds up vertices, channels, bind poses and
 * indices and picks strips or lists. The second clears the output, sizes its buffers from those
 * totals and fills them. The filling passes walk the inputs through one helper that hands out the
 * same vertex base for a given entry each time, which keeps vertices, skins and indices in step.
 * The sizes counted first must match what the later passes write, since the writes do no bounds
 * check.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// 16-bit indices reach this many vertices.
constexpr UInt32 kMaxCombinedVertices = 0xFFFF;

// A mesh with no submeshes fails even for index 0, the default in CombineInstance.
bool SubMeshInRange(const Mesh& mesh, int submesh)
{
    return submesh >= 0 && submesh < mesh.GetSubMeshCount();
}

// The upper 3x3 of m with each column scaled to unit length.
Matrix3x3f ColumnNormalised(const Matrix4x4f& m)
{
    // For a matrix that scales along its own axes and then rotates, this leaves the rotation. A
    // column (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    Matrix3x3f basis(m);
    for (int column = 0; column < 3; ++column)
    {
        // The column is copied out and measured before the loop below overwrites it, so all three
        // elements are divided by the same length.
        const Vector3f axis(basis.Get(0, column), basis.Get(1, column), basis.Get(2, column));
        const float length = Magnitude(axis);
        for (int row = 0; row < 3; ++row)
            basis.Get(row, column) = basis.Get(row, column) / length;
    }
    return basis;
}

// Writes value to the vertices first to first + count - 1 of one channel. The steps go by the
// channel's stride and not by sizeof(T), because other channels may lie between two elements.
template <class T> void FillChannel(VertexData& data, ShaderChannel channel, UInt32 first, UInt32 count, const T& value)
{
    StrideIterator<T> out = data.MakeStrideIterator<T>(channel);
    const std::size_t stride = out.GetStride();
    for (UInt32 i = 0; i < count; ++i)
        std::memcpy(out.GetPointer() + (first + i) * stride, &value, sizeof(T));
}

// Copies bytes without conversion, so T must be the type both meshes store in this channel.
// Reading starts at vertex 0 of the source and writing at vertex first of the output, and each
// side steps by its own stride because the two layouts can differ.
template <class T>
void CopyChannel(const VertexData& from, VertexData& data, ShaderChannel channel, UInt32 first, UInt32 count)
{
    StrideIterator<T> in = from.MakeStrideIterator<T>(channel);
    StrideIterator<T> out = data.MakeStrideIterator<T>(channel);
    for (UInt32 i = 0; i < count; ++i)
        std::memcpy(out.GetPointer() + (first + i) * std::size_t(out.GetStride()),
                    in.GetPointer() + i * std::size_t(in.GetStride()), sizeof(T));
}

// Calls visit(index, mesh, vertex base) for each entry with a mesh, in list
// order; the vertex base counts the vertices of the earlier such entries.
template <class Visit> void ForEachEntry(const CombineInstance* instances, std::size_t count, Visit&& visit)
{
    // With meshes of 4 and 6 vertices and a null entry between them, visit gets (0, base 0) and
    // (2, base 4). The index stays the position in the list, so it can be used for instances and
    // lists alike.
    UInt32 base = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (const Mesh* mesh = instances[i].mesh)
        {
            visit(i, *mesh, base);
            base += mesh->GetVertexCount();
        }
}

// Resizes to n elements, every one of them value.
template <class T> void ResizeFilled(dynamic_array<T>& array, std::size_t n, const T& value)
{
    // The resize leaves new elements unset, so the fill has to cover the whole array.
    array.resize_uninitialized(n);
    std::fill(array.begin(), array.end(), value);
}

// The narrowing loses nothing as long as source indices stay inside their own mesh: at most 65535
// vertices are combined, so the largest index is 65534.
void WriteIndex(UInt16* indices, UInt32 at, UInt32 value)
{
    indices[at] = UInt16(value);
}
} // namespace

// With no entries, or only null ones, the totals stay 0 and the output ends up empty: one submesh
// without indices when merge is set, no submesh otherwise.
void CombineMeshes(const CombineInstance* instances, std::size_t count, Mesh& output, bool merge, bool applyTransforms)
{
    // Survey: the totals, the channel union, and whether every chosen
    // submesh is a strip.
    UInt32 vertexTotal = 0;
    // Counts the inputs that have a mesh, which is the number of submeshes when they are not
    // merged.
    UInt32 entryCount = 0;
    UInt32 channelUnion = 0;
    UInt32 bindPoseTotal = 0;
    bool hasSkin = false;
    bool allStrips = true;
    // Indices of the joined strip, counting the joints between strips. The rule used here must
    // stay the same as the one in the index pass, which writes into a buffer of this size.
    UInt32 stripTotal = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const Mesh* mesh = instances[i].mesh;
        if (mesh == nullptr)
            continue;
        // An output that is also an input would be emptied by Clear before its data was read.
        if (mesh == &output)
        {
            ErrorString("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        channelUnion |= mesh->GetAvailableChannels();
        // The same test decides in the skin pass whose bind poses are copied, so bindPoseTotal is
        // exactly the room that pass fills.
        if (!mesh->GetSkin().empty() && !mesh->GetBindPose().empty())
        {
            hasSkin = true;
            bindPoseTotal += UInt32(mesh->GetBindPose().size());
        }
        // Once one submesh is not a strip, stripTotal is no longer used and this check stops. The
        // list pass below then checks the submesh index of every entry that has a mesh.
        if (allStrips)
        {
            const int submesh = instances[i].submesh;
            if (!SubMeshInRange(*mesh, submesh))
            {
                ErrorString(Format("Submesh index out of range: %d!", submesh));
                return;
            }
            const SubMesh& range = mesh->GetSubMesh(submesh);
            if (range.isTriStrip)
            {
                if (range.indexCount != 0)
                {
                    // A joint takes 2 indices after an even total and 3 after an odd one, so the
                    // next strip starts at an even position. Strips of 3 and 4 indices give 3 + 3
                    // + 4 = 10. Empty strips add neither indices nor a joint.
                    if (stripTotal != 0)
                        stripTotal += (stripTotal & 1) != 0 ? 3 : 2;
                    stripTotal += range.indexCount;
                }
            }
            else
                allStrips = false;
        }
        vertexTotal += mesh->GetVertexCount();
        ++entryCount;
    }
    if (vertexTotal > kMaxCombinedVertices)
    {
        // 16-bit indices would wrap and point at the wrong vertices.
        ErrorString(Format("Combined mesh would have %u vertices, more than 16-bit indices reach (%u)!", vertexTotal,
                           kMaxCombinedVertices));
        return;
    }

    // Lists: strips destripped, one list per entry.
    std::vector<TriangleIndices32> lists;
    // Counts both the destripped indices and those of submeshes that are lists already, so it is
    // the size of the whole index buffer in the list case.
    UInt32 listTotal = 0;
    if (!allStrips)
    {
        // There is one list for each entry, null ones included, so that lists[i] belongs to
        // instances[i]. Lists of entries that are null or hold no strip stay empty.
        lists.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            lists.emplace_back(kMemGeometryTemp);
        for (std::size_t i = 0; i < count; ++i)
        {
            const Mesh* mesh = instances[i].mesh;
            if (mesh == nullptr)
                continue;
            const int submesh = instances[i].submesh;
            if (!SubMeshInRange(*mesh, submesh))
            {
                ErrorString("Submesh index out of range!");
                return;
            }
            const SubMesh& range = mesh->GetSubMesh(submesh);
            if (range.isTriStrip)
            {
                // The indices are still relative to their own mesh here; the vertex base is added
                // when they are written.
                mesh->GetTriangles(lists[i], submesh);
                listTotal += UInt32(lists[i].size());
            }
            else
                listTotal += range.indexCount;
        }
    }

    // Reset the output, keeping its layout.
    output.Clear(true);
    // The checks that can return early are all above this point. From here on the old content of
    // the output is gone and the work runs to the end.
    Mesh::SubMeshContainer& subMeshes = output.GetSubMeshesForEditing();
    ResizeFilled(subMeshes, merge ? 1 : entryCount, SubMesh());
    // The vertex data gets the union of channels, so a channel that just one input has still needs
    // values for the vertices of the others.
    output.ResizeVertices(vertexTotal, channelUnion);

    const UInt32 indexTotal = allStrips ? stripTotal : listTotal;
    if (merge)
    {
        // A list's triangle count is known from the total. A strip's count has to wait until its
        // indices are written, and is set at the end.
        SubMesh& all = subMeshes[0];
        all.firstByte = 0;
        all.indexCount = indexTotal;
        all.isTriStrip = allStrips ? 1 : 0;
        if (!allStrips)
            all.triangleCount = listTotal / 3;
    }
    Mesh::IndexContainer& indexBuffer = output.GetIndexBufferForEditing();
    // The buffer is sized in bytes, two for each 16-bit index: 10 indices take 20 bytes.
    ResizeFilled(indexBuffer, std::size_t(indexTotal) * 2, UInt8(0));

    if (hasSkin)
    {
        // The defaults remain for vertices that get no influence later: those of entries without a
        // usable skin, and those past the end of a skin shorter than its mesh.
        ResizeFilled(output.GetSkinForEditing(), vertexTotal, BoneInfluence());
        ResizeFilled(output.GetBindPoseForEditing(), bindPoseTotal, Matrix4x4f::identity);
    }

    VertexData& data = output.GetVertexData();

    // Positions.
    ForEachEntry(instances, count,
                 [&](std::size_t i, const Mesh& mesh, UInt32 base)
                 {
                     const VertexData& from = mesh.GetVertexData();
                     const UInt32 n = mesh.GetVertexCount();
                     if (data.HasChannel(kShaderChannelVertex))
                     {
                         // Vertices of an input without positions still take up their range, at
                         // the origin, so the bases of later entries hold.
                         if (!from.HasChannel(kShaderChannelVertex))
                             FillChannel(data, kShaderChannelVertex, base, n, Vector3f(0.0F, 0.0F, 0.0F));
                         else if (applyTransforms)
                         {
                             StrideIterator<Vector3f> in = from.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
                             StrideIterator<Vector3f> out = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
                             // Reads from the start of the input and writes from vertex base of
                             // the output. With a base of 4 and a stride of 32 bytes, the first
                             // result lands at byte 128.
                             TransformPoints3x4(
                                 instances[i].transform, &*in, in.GetStride(),
                                 reinterpret_cast<Vector3f*>(out.GetPointer() + std::size_t(base) * out.GetStride()),
                                 out.GetStride(), int(n));
                         }
                         else
                             CopyChannel<Vector3f>(from, data, kShaderChannelVertex, base, n);
                     }
                 });

    // The other channels, each with its default where an input lacks it.
    const ShaderChannel order[] = {kShaderChannelNormal, kShaderChannelTangent, kShaderChannelTexCoord0,
                                   kShaderChannelTexCoord1, kShaderChannelColor};
    for (ShaderChannel channel : order)
    {
        // Channels that no input has were not allocated in the output, so there is nothing to
        // fill.
        if ((channelUnion & (1u << channel)) == 0)
            continue;
        ForEachEntry(instances, count,
                     [&](std::size_t i, const Mesh& mesh, UInt32 base)
                     {
                         const VertexData& from = mesh.GetVertexData();
                         const UInt32 n = mesh.GetVertexCount();
                         const bool present = from.HasChannel(channel);
                         switch (channel)
                         {
                         case kShaderChannelNormal:
                             if (!present)
                                 FillChannel(data, channel, base, n, Vector3f(0.0F, 1.0F, 0.0F));
                             else if (applyTransforms)
                             {
                                 // The 3x3 is widened to a 4x4 because the strided transform
                                 // routine takes one.
                                 const Matrix4x4f rotation(ColumnNormalised(instances[i].transform));
                                 StrideIterator<Vector3f> in = from.MakeStrideIterator<Vector3f>(channel);
                                 StrideIterator<Vector3f> out = data.MakeStrideIterator<Vector3f>(channel);
                                 TransformPoints3x4(rotation, &*in, in.GetStride(),
                                                    reinterpret_cast<Vector3f*>(out.GetPointer() +
                                                                                std::size_t(base) * out.GetStride()),
                                                    out.GetStride(), int(n));
                             }
                             else
                                 CopyChannel<Vector3f>(from, data, channel, base, n);
                             break;
                         case kShaderChannelTangent:
                             if (!present)
                                 FillChannel(data, channel, base, n, Vector4f(1.0F, 0.0F, 0.0F, 1.0F));
                             else if (applyTransforms)
                             {
                                 const Matrix3x3f rotation = ColumnNormalised(instances[i].transform);
                                 StrideIterator<Vector4f> in = from.MakeStrideIterator<Vector4f>(channel);
                                 StrideIterator<Vector4f> out = data.MakeStrideIterator<Vector4f>(channel);
                                 for (UInt32 v = 0; v < n; ++v)
                                 {
                                     // Tangents have four components, so they are moved one at a
                                     // time through a local copy: x, y and z are turned by the
                                     // matrix, while w is kept as it was.
                                     Vector4f t;
                                     std::memcpy(&t, in.GetPointer() + v * std::size_t(in.GetStride()), sizeof(t));
                                     const Vector3f xyz = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                                     const Vector4f moved(xyz.x, xyz.y, xyz.z, t.w);
                                     std::memcpy(out.GetPointer() + (base + v) * std::size_t(out.GetStride()), &moved,
                                                 sizeof(moved));
                                 }
                             }
                             else
                                 CopyChannel<Vector4f>(from, data, channel, base, n);
                             break;
                         case kShaderChannelTexCoord0:
                         case kShaderChannelTexCoord1:
                             if (!present)
                                 FillChannel(data, channel, base, n, Vector2f(0.0F, 0.0F));
                             else
                                 CopyChannel<Vector2f>(from, data, channel, base, n);
                             break;
                         default:
                             // Colours: the devices here keep them in stored order, so the
                             // conversion from device order is a plain copy.
                             if (!present)
                                 FillChannel(data, channel, base, n, ColorRGBA32(255, 255, 255, 255));
                             else
                                 CopyChannel<ColorRGBA32>(from, data, channel, base, n);
                             break;
                         }
                     });
    }

    // Skins, bone indices raised past the bind poses of earlier entries. A
    // skin without bind poses counts as no skin: its indices would point at
    // other meshes' bind poses.
    if (hasSkin)
    {
        Mesh::BoneInfluenceContainer& skin = output.GetSkinForEditing();
        Mesh::BindPoseContainer& bindPoses = output.GetBindPoseForEditing();
        // Bind poses already copied. If the first skinned mesh has 3 bind poses, bone index 1 of
        // the second becomes 4. Entries without a usable skin leave the offset unchanged.
        UInt32 bindPoseOffset = 0;
        ForEachEntry(instances, count,
                     [&](std::size_t, const Mesh& mesh, UInt32 base)
                     {
                         const UInt32 n = mesh.GetVertexCount();
                         const Mesh::BoneInfluenceContainer& from = mesh.GetSkin();
                         const Mesh::BindPoseContainer& poses = mesh.GetBindPose();
                         if (!from.empty() && !poses.empty())
                         {
                             // A skin can be longer or shorter than its mesh. The smaller count
                             // keeps the loop from reading past the skin or writing into the next
                             // entry's vertices.
                             const UInt32 read = std::min<UInt32>(n, UInt32(from.size()));
                             for (UInt32 v = 0; v < read; ++v)
                             {
                                 // The influence is changed in a copy, so the input mesh keeps its
                                 // own bone indices.
                                 BoneInfluence influence = from[v];
                                 for (int& index : influence.boneIndex)
                                     index += int(bindPoseOffset);
                                 skin[base + v] = influence;
                             }
                             std::copy(poses.begin(), poses.end(), bindPoses.begin() + bindPoseOffset);
                             // Raised after the influences are written, since those need the
                             // offset at which this mesh's own poses start.
                             bindPoseOffset += UInt32(poses.size());
                         }
                     });
    }

    // Indices and submeshes.
    UInt16* indices = reinterpret_cast<UInt16*>(indexBuffer.data());
    // Counts indices, not bytes. It runs on across entries, and firstByte values are twice this
    // position.
    UInt32 write = 0;
    // Moves on separately from the list position, because null entries get no submesh.
    UInt32 subMeshIndex = 0;
    ForEachEntry(instances, count,
                 [&](std::size_t i, const Mesh& mesh, UInt32 base)
                 {
                     const UInt32 n = mesh.GetVertexCount();
                     const SubMesh& range = mesh.GetSubMesh(instances[i].submesh);
                     const UInt16* source = mesh.GetSubMeshBuffer16(instances[i].submesh);
                     if (allStrips)
                     {
                         // The first strip that has indices needs no joint. Testing for an empty
                         // strip also keeps source[0] from being read when there is none.
                         if (write != 0 && range.indexCount != 0)
                         {
                             // Degenerate triangles; an odd position takes one more
                             // index so that the next strip keeps its winding.
                             const bool odd = write % 2 != 0;
                             // Strip 0 1 2 followed by strip 0 1 2 3 with base 3: write is 3, so
                             // 2, 3, 3 are added and the second strip starts at position 6 as 3 4
                             // 5 6. Repeated indices make triangles without area, so the joint
                             // draws nothing.
                             const UInt32 last = indices[write - 1];
                             const UInt32 first = UInt32(source[0]) + base;
                             WriteIndex(indices, write++, last);
                             if (odd)
                                 WriteIndex(indices, write++, first);
                             WriteIndex(indices, write++, first);
                         }
                         if (!merge)
                         {
                             // The start is taken after the joint was written, so the joint lies
                             // between two submeshes and belongs to neither. In the example above
                             // the second submesh starts at byte 12.
                             SubMesh& out = subMeshes[subMeshIndex++];
                             out.firstByte = write * 2;
                             out.indexCount = range.indexCount;
                             out.isTriStrip = 1;
                             out.triangleCount = UInt32(CountTrianglesInStrip(source, int(range.indexCount)));
                             // The range covers all vertices of the input mesh, not just those the
                             // chosen submesh uses.
                             out.firstVertex = base;
                             out.vertexCount = n;
                         }
                         for (UInt32 k = 0; k < range.indexCount; ++k)
                             WriteIndex(indices, write++, UInt32(source[k]) + base);
                     }
                     else
                     {
                         // Kept because write moves on while the indices are copied; the
                         // difference is this entry's index count.
                         const UInt32 start = write;
                         // Destripped indices come from the list made earlier for the same entry,
                         // while list submeshes are read straight from their mesh. Both get the
                         // vertex base added.
                         if (range.isTriStrip)
                             for (UInt32 index : lists[i])
                                 WriteIndex(indices, write++, index + base);
                         else
                             for (UInt32 k = 0; k < range.indexCount; ++k)
                                 WriteIndex(indices, write++, UInt32(source[k]) + base);
                         if (!merge)
                         {
                             SubMesh& out = subMeshes[subMeshIndex++];
                             out.firstByte = start * 2;
                             out.indexCount = write - start;
                             out.isTriStrip = 0;
                             out.triangleCount = (write - start) / 3;
                             out.firstVertex = base;
                             out.vertexCount = n;
                         }
                     }
                 });
    if (merge)
    {
        // The merged strip is counted from the finished buffer, joints included, which is why this
        // comes after the index pass.
        subMeshes[0].vertexCount = vertexTotal;
        if (allStrips)
            subMeshes[0].triangleCount = UInt32(CountTrianglesInStrip(indices, int(write)));
    }

    // These steps come last because they concern data derived from the vertices and skins written
    // above.
    output.ClearSkinCache();
    output.SetChannelsDirty(output.GetAvailableChannels(), true);
    output.RecalculateBounds();
}

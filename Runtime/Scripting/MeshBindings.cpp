// Bindings of OrvexEngine.Mesh and OrvexEngine.MeshFilter: whole vertex
// channels, bone data and index lists cross between managed value-type arrays
// and the mesh's interleaved vertex data and 16-bit indices.
//
// Managed arrays are read through the runtime's element address and length,
// never by word position: a managed array header is 32 bytes on a 64-bit
// runtime, so the first element does not sit where a 32-bit layout puts it.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// Gives managed scripts access to a mesh's vertex channels, colours, bone data, index lists,
// submeshes and bounds, and to the mesh that a filter refers to. Apart from Internal_Create, the
// bindings turn self into a native Mesh or MeshFilter and work on it only if that succeeds.
// Incoming arrays are viewed in place through SpanOf and handed over as pointer and count, while
// outgoing data is copied into new managed arrays. Block copies and in-place reads take a managed
// element to be the native type byte for byte, so the sizes are asserted before anything else.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
// The two colour types fill arrays of different element size from one colour channel: ten vertices
// take 160 bytes through get_colors and 40 through get_colors32.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(Matrix4x4f) == 64);
// CopyOut moves bone weights with memcpy and set_boneWeights reads the managed elements in place.
// A field added on one side only would shift the elements after the first, so the build stops when
// the size leaves 32.
static_assert(sizeof(BoneInfluence) == 32 && std::is_trivially_copyable_v<BoneInfluence>);
// Bounds cross by address instead of in an array: INTERNAL_get_bounds writes through the caller's
// pointer and INTERNAL_set_bounds reads through it.
static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>);

// File-local names of their own: the jumbo batches share a scope.
namespace MeshCalls
{
namespace
{
// The binding's own limit on a vertex array, tested before the mesh is
// reached. The message names a lower figure; the test stays on 0x10000.
constexpr int kMeshBindingVertexLimit = 0x10000;

// The elements of a managed value-type array as native values; a null array
// is empty.
template <class T> struct ManagedSpan
{
    // Points into the managed array's own storage. Nothing is copied or owned, so a span must not
    // outlive its array.
    const T* data = nullptr;
    // Counted in elements of T, not in bytes.
    int count = 0;
};

// The caller picks T to match the array's managed element type. The array's class is not
// consulted, so a T of another size would read across element boundaries.
template <class T> ManagedSpan<T> SpanOf(MonoArray* array)
{
    ManagedSpan<T> span;
    if (array == nullptr)
        return span;
    span.count = int(mono_array_length(array));
    // Without elements there is no first address to take. A null array and an empty one therefore
    // look the same to the caller: null data and count 0.
    if (span.count != 0)
        span.data = reinterpret_cast<const T*>(mono_array_addr_with_size(array, sizeof(T), 0));
    return span;
}

// A new managed array of the class-table class with count elements; its
// first element's address for filling in one block.
template <class T> MonoArray* NewValueArray(ScriptingClassIndex elementClass, int count, T*& first)
{
    // The class table supplies the managed element class and T the native size. The two must
    // describe the same layout, as kScriptingVector3 and Vector3f do.
    MonoArray* array =
        mono_array_new(mono_domain_get(), GetScriptingClassTable().GetClass(elementClass), uintptr_t(count));
    // A count of 0 still gives an array but no address, so callers test first, not the array,
    // before they write. The same test covers an allocation that returned null.
    first = (array != nullptr && count != 0) ? reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0))
                                             : nullptr;
    return array;
}

// Copies count packed elements into a new managed array in one block. T must be trivially copyable
// and data must hold at least count elements; three Matrix4x4f values, for example, copy 192
// bytes.
template <class T> MonoArray* CopyOut(ScriptingClassIndex elementClass, const T* data, int count)
{
    T* first = nullptr;
    MonoArray* array = NewValueArray<T>(elementClass, count, first);
    // An empty container may hand over a null data pointer, which memcpy does not accept even for
    // a size of 0.
    if (first != nullptr)
        memcpy(static_cast<void*>(first), data, std::size_t(count) * sizeof(T));
    return array;
}

// A channel de-interleaved into a new packed array, with the channel's
// stride; an absent channel gives an empty array.
template <class T> MonoArray* ChannelArray(const Mesh& mesh, ShaderChannel channel, ScriptingClassIndex elementClass)
{
    const VertexData& vertices = mesh.GetVertexData();
    // The channel decides the length: a mesh of 500 vertices without normals gives 0 elements, not
    // 500 blank ones.
    const int count = vertices.HasChannel(channel) ? int(mesh.GetVertexCount()) : 0;
    T* out = nullptr;
    MonoArray* array = NewValueArray<T>(elementClass, count, out);
    if (out == nullptr)
        return array;
    // The source advances by the stride and out by sizeof(T). If a vertex takes 32 bytes and T is
    // Vector3f, element 3 is read 96 bytes after the first and written 36 bytes into the new
    // array.
    const StrideIterator<T> end = vertices.MakeEndIterator<T>(channel);
    for (StrideIterator<T> it = vertices.MakeStrideIterator<T>(channel); it != end; ++it)
        *out++ = *it;
    return array;
}

MonoArray* IndexArray(const TriangleIndices32& indices)
{
    // The indices are copied bit for bit into a managed Int32 array, which works only while both
    // element types are four bytes wide.
    static_assert(sizeof(indices[0]) == sizeof(SInt32));
    return CopyOut(kScriptingInt32, indices.data(), int(indices.size()));
}

// A null or destroyed "this" leaves a pending NullReferenceException, thrown
// when the binding returns; each binding then returns at once.

void Internal_Create(MonoObject* self)
{
    // Self is not converted to a Mesh first, because the native object is what this call has to
    // create.
    InternalCreateObject(self, kClassIDMesh);
}

// The managed boolean crosses as one byte and is converted before the mesh sees it.
void Clear(MonoObject* self, std::uint8_t keepVertexLayout)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->Clear(ScriptingBoolToBool(keepVertexLayout));
}

// A null or destroyed self also answers 0, but with the exception pending, so managed code never
// takes that 0 for a count.
int get_vertexCount(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return 0;
    return int(mesh->GetVertexCount());
}

// Each read builds a new array. A script that changes an element changes only its own copy until
// it assigns the array back through set_vertices; the other channel getters work the same way.
MonoArray* get_vertices(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    return ChannelArray<Vector3f>(*mesh, kShaderChannelVertex, kScriptingVector3);
}

MonoArray* get_normals(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    return ChannelArray<Vector3f>(*mesh, kShaderChannelNormal, kScriptingVector3);
}

// Tangents carry four components, so an element is 16 bytes where positions and normals take 12.
MonoArray* get_tangents(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    return ChannelArray<Vector4f>(*mesh, kShaderChannelTangent, kScriptingVector4);
}

// Texture coordinate channel 0 here pairs with index 0 in set_uv, and channel 1 in get_uv2 with
// index 1 in set_uv2. Getter and setter must keep naming the same channel.
MonoArray* get_uv(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    return ChannelArray<Vector2f>(*mesh, kShaderChannelTexCoord0, kScriptingVector2);
}

MonoArray* get_uv2(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    return ChannelArray<Vector2f>(*mesh, kShaderChannelTexCoord1, kScriptingVector2);
}

// ChannelArray does not fit here: the channel is read as four-byte ColorRGBA32 by get_colors32,
// while this result needs a 16-byte ColorRGBAf for each vertex. The mesh's GetColors fills the
// array instead.
MonoArray* get_colors(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // GetColors receives only an address and no count, so the array must be given its full length,
    // one element for each vertex, before the call.
    const int count = mesh->GetVertexData().HasChannel(kShaderChannelColor) ? int(mesh->GetVertexCount()) : 0;
    ColorRGBAf* out = nullptr;
    MonoArray* array = NewValueArray<ColorRGBAf>(kScriptingColor, count, out);
    if (out != nullptr)
        mesh->GetColors(out);
    return array;
}

// Takes the four-byte colours as they are stored, without the float form that get_colors returns.
MonoArray* get_colors32(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    return ChannelArray<ColorRGBA32>(*mesh, kShaderChannelColor, kScriptingColor32);
}

// The length is tested before self is resolved. An oversized array given to a destroyed mesh
// therefore logs the error and returns without raising NullReferenceException.
void set_vertices(MonoObject* self, MonoArray* vertices)
{
    const ManagedSpan<Vector3f> span = SpanOf<Vector3f>(vertices);
    // An array of 65535 elements passes and one of 65536 is refused, so the vertex numbers that
    // get through fit in a 16-bit index.
    if (span.count >= kMeshBindingVertexLimit)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->SetVertices(span.data, span.count);
}

// No length is tested here, unlike in set_vertices. A null array reaches the mesh as a null
// pointer with count 0, as it does in the other channel setters.
void set_normals(MonoObject* self, MonoArray* normals)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<Vector3f> span = SpanOf<Vector3f>(normals);
    mesh->SetNormals(span.data, span.count);
}

void set_tangents(MonoObject* self, MonoArray* tangents)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<Vector4f> span = SpanOf<Vector4f>(tangents);
    mesh->SetTangents(span.data, span.count);
}

void set_uv(MonoObject* self, MonoArray* uvs)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<Vector2f> span = SpanOf<Vector2f>(uvs);
    mesh->SetUVChannel(0, span.data, span.count);
}

void set_uv2(MonoObject* self, MonoArray* uvs)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<Vector2f> span = SpanOf<Vector2f>(uvs);
    mesh->SetUVChannel(1, span.data, span.count);
}

// The span's element type and the mesh call belong together: SetColors takes 16-byte float colours
// and SetColors32 four-byte ones. Change both or neither.
void set_colors(MonoObject* self, MonoArray* colors)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<ColorRGBAf> span = SpanOf<ColorRGBAf>(colors);
    mesh->SetColors(span.data, span.count);
}

void set_colors32(MonoObject* self, MonoArray* colors)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<ColorRGBA32> span = SpanOf<ColorRGBA32>(colors);
    mesh->SetColors32(span.data, span.count);
}

MonoArray* get_bindposes(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // The result is as long as the stored pose list. Poses do not belong to single vertices, so
    // the count is not cut to the vertex count as in get_boneWeights.
    const Mesh::BindPoseContainer& poses = mesh->GetBindPose();
    return CopyOut(kScriptingMatrix4x4, poses.data(), int(poses.size()));
}

void set_bindposes(MonoObject* self, MonoArray* poses)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<Matrix4x4f> span = SpanOf<Matrix4x4f>(poses);
    mesh->SetBindposes(span.data, span.count);
}

MonoArray* get_boneWeights(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    const Mesh::BoneInfluenceContainer& skin = mesh->GetSkin();
    // Returns at most one entry for each vertex: 100 skin entries on a mesh of 80 vertices give 80
    // elements, and 60 entries give 60.
    const int count = skin.empty() ? 0 : int(std::min<std::size_t>(skin.size(), mesh->GetVertexCount()));
    return CopyOut(kScriptingBoneWeight, skin.data(), count);
}

void set_boneWeights(MonoObject* self, MonoArray* weights)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<BoneInfluence> span = SpanOf<BoneInfluence>(weights);
    mesh->SetBoneWeights(span.data, span.count);
}

int get_subMeshCount(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return 0;
    return mesh->GetSubMeshCount();
}

void set_subMeshCount(MonoObject* self, int count)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->SetSubMeshCount(count);
}

MonoArray* get_triangles(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // Indices are gathered in a local 32-bit list first, because the managed array needs its final
    // length when it is created and its elements are wider than the mesh's 16-bit indices.
    TriangleIndices32 indices;
    mesh->GetAllTriangles(indices);
    return IndexArray(indices);
}

// Common path of set_triangles, SetTriangles and SetTriangleStrip; strip tells the mesh how to
// read the indices. Managed Int32 values are viewed as unsigned, so an index of -1 reaches the
// mesh as 4294967295.
void SetSubMesh(MonoObject* self, MonoArray* indices, int subMesh, bool strip)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<UInt32> span = SpanOf<UInt32>(indices);
    mesh->SetSubMeshTriangles(span.data, span.count, subMesh, strip);
}

void set_triangles(MonoObject* self, MonoArray* indices)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    // Assigning the whole triangle list leaves a single submesh. The count is set first so that
    // submesh 0 is the only one when the indices are stored.
    mesh->SetSubMeshCount(1);
    SetSubMesh(self, indices, 0, false);
}

MonoArray* GetTriangles(MonoObject* self, int subMesh)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    TriangleIndices32 indices;
    mesh->GetTriangles(indices, subMesh);
    return IndexArray(indices);
}

void SetTriangles(MonoObject* self, MonoArray* indices, int subMesh)
{
    // Self is resolved inside SetSubMesh, which also raises for a null or destroyed object, so no
    // check is needed here.
    SetSubMesh(self, indices, subMesh, false);
}

// The indices come back in strip order, where each index after the second adds a triangle: six
// indices stand for four triangles, against two in a list from GetTriangles.
MonoArray* GetTriangleStrip(MonoObject* self, int subMesh)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    TriangleIndices32 indices;
    mesh->GetStrips(indices, subMesh);
    return IndexArray(indices);
}

void SetTriangleStrip(MonoObject* self, MonoArray* indices, int subMesh)
{
    SetSubMesh(self, indices, subMesh, true);
}

// 32-bit indices as a list or a strip, without kIndicesRebuildCollision. The
// mesh's index change marks the collision data too, so their flag is put back
// as it was before the call.
void SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* indices, std::uint8_t strip, int subMesh)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ManagedSpan<UInt32> span = SpanOf<UInt32>(indices);
    CollisionMeshData& collision = mesh->GetCollisionMeshData();
    // Must be read before the index change, which marks the collision data and would hide the
    // earlier state.
    const bool wasDirty = collision.IsDirty();
    // Only the strip flag is ever passed. Adding the collision flag here would defeat the purpose
    // of this binding.
    mesh->SetSubMeshIndices(span.data, span.count, subMesh,
                            ScriptingBoolToBool(strip) ? UInt32(Mesh::kIndicesStrip) : 0U);
    // Undoes only the mark this call has made. If the data was dirty before, a rebuild is still
    // owed for an earlier change and the mark has to stay.
    if (!wasDirty)
        collision.ClearDirty();
}

// For a null or destroyed self the caller's struct is left untouched.
void INTERNAL_get_bounds(MonoObject* self, AABB* out)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    *out = mesh->GetLocalAABB();
}

void INTERNAL_set_bounds(MonoObject* self, const AABB* bounds)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->SetBounds(*bounds);
}

void INTERNAL_CALL_RecalculateBounds(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->RecalculateBounds();
}

void INTERNAL_CALL_RecalculateNormals(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->RecalculateNormals();
}

void Optimize(MonoObject* self)
{
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    mesh->Optimize();
}

// Where the fields of the managed CombineInstance sit inside one array
// element. The element holds a reference, so its size and offsets depend on
// the runtime's word size: found by name once for each loaded class.
struct CombineInstanceLayout
{
    // The class the offsets were measured for; LayoutOf compares it to decide whether they still
    // apply.
    MonoClass* elementClass = nullptr;
    // This and the next two offsets are in bytes from the start of one array element.
    std::size_t mesh = 0;
    std::size_t subMeshIndex = 0;
    std::size_t transform = 0;
    // True only if all three fields were found. An offset of 0 alone cannot tell, since it is also
    // a proper offset for a first field.
    bool valid = false;
};

// Clears found on failure but never sets it, so one flag started as true can collect the outcome
// of several lookups.
std::size_t ValueFieldOffset(MonoClass* klass, const char* name, bool& found)
{
    const int offset = FindValueFieldOffset(klass, name);
    if (offset < 0)
    {
        found = false;
        return 0;
    }
    return std::size_t(offset);
}

// Keeps a single entry: a call with another class overwrites it, and the returned reference then
// shows the new class's offsets.
const CombineInstanceLayout& LayoutOf(MonoClass* elementClass)
{
    static CombineInstanceLayout layout;
    if (layout.elementClass != elementClass)
    {
        // The class is recorded before the lookups, so a failed result is remembered too and not
        // searched for again on each call.
        layout.elementClass = elementClass;
        bool found = true;
        layout.mesh = ValueFieldOffset(elementClass, "mesh", found);
        layout.subMeshIndex = ValueFieldOffset(elementClass, "subMeshIndex", found);
        layout.transform = ValueFieldOffset(elementClass, "transform", found);
        layout.valid = found;
    }
    return layout;
}

// Turns the managed items into native records first and resolves the target mesh last. A null or
// empty array, or a layout that was not found, leaves no records, and the combiner is then still
// called with a count of 0.
void CombineMeshes(MonoObject* self, MonoArray* items, std::uint8_t mergeSubMeshes, std::uint8_t useMatrices)
{
    std::vector<CombineInstance> records;
    if (items != nullptr && mono_array_length(items) != 0)
    {
        MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(items));
        const CombineInstanceLayout& layout = LayoutOf(mono_class_get_element_class(arrayClass));
        // The stride comes from the runtime, since padding and the size of a reference make it
        // differ between word sizes.
        const std::size_t elementSize = std::size_t(mono_array_element_size(arrayClass));
        if (layout.valid)
        {
            const std::size_t count = mono_array_length(items);
            const char* first = mono_array_addr_with_size(items, int(elementSize), 0);
            records.resize(count);
            for (std::size_t i = 0; i < count; ++i)
            {
                // With an element size of 80 and a subMeshIndex offset of 8, the index of item 2
                // is read 168 bytes after the first element.
                const char* element = first + i * elementSize;
                MonoObject* mesh = nullptr;
                // Fields are copied out with memcpy because the element is known only as bytes and
                // offsets, with no native struct to read it through.
                memcpy(&mesh, element + layout.mesh, sizeof(mesh));
                // Uses the plain conversion, not the raising one that guards self.
                records[i].mesh = ScriptingObjectToObject<Mesh>(mesh);
                memcpy(&records[i].submesh, element + layout.subMeshIndex, sizeof(int));
                memcpy(&records[i].transform, element + layout.transform, sizeof(Matrix4x4f));
            }
        }
    }
    // Resolved only after the records are built, but before the combiner runs, which needs a
    // target to write to. The call after this check is qualified with :: because the plain name
    // would find this binding.
    Mesh* const mesh = ScriptingObjectToObjectOrRaise<Mesh>(self);
    if (mesh == nullptr)
        return;
    ::CombineMeshes(records.data(), records.size(), *mesh, ScriptingBoolToBool(mergeSubMeshes),
                    ScriptingBoolToBool(useMatrices));
}

MonoObject* get_sharedMesh(MonoObject* self)
{
    MeshFilter* const filter = ScriptingObjectToObjectOrRaise<MeshFilter>(self);
    if (filter == nullptr)
        return nullptr;
    // Hands out the mesh the filter refers to, whereas get_mesh asks the filter for its
    // instantiated mesh.
    return ScriptingObjectOf(static_cast<Mesh*>(filter->GetSharedMesh()));
}

// Stores through SetSharedMesh, so a script's assignment replaces the filter's shared reference.
void set_mesh(MonoObject* self, MonoObject* mesh)
{
    MeshFilter* const filter = ScriptingObjectToObjectOrRaise<MeshFilter>(self);
    if (filter == nullptr)
        return;
    PPtr<Mesh> reference;
    // The mesh is passed on by instance ID and is not resolved to a native object here. A null
    // argument becomes ID 0, the empty reference.
    reference.SetInstanceID(mesh == nullptr ? InstanceID(0) : ScriptingObjectGetInstanceID(mesh));
    filter->SetSharedMesh(reference);
}

MonoObject* get_mesh(MonoObject* self)
{
    MeshFilter* const filter = ScriptingObjectToObjectOrRaise<MeshFilter>(self);
    if (filter == nullptr)
        return nullptr;
    return ScriptingObjectOf(filter->GetInstantiatedMesh());
}
} // namespace
} // namespace MeshCalls

// Ties each managed method to its native function by full name. The runtime cannot check
// parameters or return types against the managed declarations, so a signature must be changed on
// both sides together. Registration has to come before a script's first call to the method.
void RegisterMeshBindings()
{
    AddInternalCall("OrvexEngine.Mesh::Internal_Create", &MeshCalls::Internal_Create);
    AddInternalCall("OrvexEngine.Mesh::Clear", &MeshCalls::Clear);
    AddInternalCall("OrvexEngine.Mesh::get_vertices", &MeshCalls::get_vertices);
    AddInternalCall("OrvexEngine.Mesh::set_vertices", &MeshCalls::set_vertices);
    AddInternalCall("OrvexEngine.Mesh::get_normals", &MeshCalls::get_normals);
    AddInternalCall("OrvexEngine.Mesh::set_normals", &MeshCalls::set_normals);
    AddInternalCall("OrvexEngine.Mesh::get_tangents", &MeshCalls::get_tangents);
    AddInternalCall("OrvexEngine.Mesh::set_tangents", &MeshCalls::set_tangents);
    AddInternalCall("OrvexEngine.Mesh::get_uv", &MeshCalls::get_uv);
    AddInternalCall("OrvexEngine.Mesh::set_uv", &MeshCalls::set_uv);
    AddInternalCall("OrvexEngine.Mesh::get_uv2", &MeshCalls::get_uv2);
    AddInternalCall("OrvexEngine.Mesh::set_uv2", &MeshCalls::set_uv2);
    AddInternalCall("OrvexEngine.Mesh::INTERNAL_get_bounds", &MeshCalls::INTERNAL_get_bounds);
    AddInternalCall("OrvexEngine.Mesh::INTERNAL_set_bounds", &MeshCalls::INTERNAL_set_bounds);
    AddInternalCall("OrvexEngine.Mesh::INTERNAL_CALL_RecalculateBounds", &MeshCalls::INTERNAL_CALL_RecalculateBounds);
    AddInternalCall("OrvexEngine.Mesh::INTERNAL_CALL_RecalculateNormals", &MeshCalls::INTERNAL_CALL_RecalculateNormals);
    AddInternalCall("OrvexEngine.Mesh::Optimize", &MeshCalls::Optimize);
    AddInternalCall("OrvexEngine.Mesh::get_colors", &MeshCalls::get_colors);
    AddInternalCall("OrvexEngine.Mesh::set_colors", &MeshCalls::set_colors);
    AddInternalCall("OrvexEngine.Mesh::get_colors32", &MeshCalls::get_colors32);
    AddInternalCall("OrvexEngine.Mesh::set_colors32", &MeshCalls::set_colors32);
    AddInternalCall("OrvexEngine.Mesh::get_triangles", &MeshCalls::get_triangles);
    AddInternalCall("OrvexEngine.Mesh::set_triangles", &MeshCalls::set_triangles);
    AddInternalCall("OrvexEngine.Mesh::GetTriangles", &MeshCalls::GetTriangles);
    AddInternalCall("OrvexEngine.Mesh::SetTriangles", &MeshCalls::SetTriangles);
    AddInternalCall("OrvexEngine.Mesh::SetTrianglesDontRebuildCollisionTriangles",
                    &MeshCalls::SetTrianglesDontRebuildCollisionTriangles);
    AddInternalCall("OrvexEngine.Mesh::GetTriangleStrip", &MeshCalls::GetTriangleStrip);
    AddInternalCall("OrvexEngine.Mesh::SetTriangleStrip", &MeshCalls::SetTriangleStrip);
    AddInternalCall("OrvexEngine.Mesh::get_vertexCount", &MeshCalls::get_vertexCount);
    AddInternalCall("OrvexEngine.Mesh::get_subMeshCount", &MeshCalls::get_subMeshCount);
    AddInternalCall("OrvexEngine.Mesh::set_subMeshCount", &MeshCalls::set_subMeshCount);
    AddInternalCall("OrvexEngine.Mesh::get_boneWeights", &MeshCalls::get_boneWeights);
    AddInternalCall("OrvexEngine.Mesh::set_boneWeights", &MeshCalls::set_boneWeights);
    AddInternalCall("OrvexEngine.Mesh::get_bindposes", &MeshCalls::get_bindposes);
    AddInternalCall("OrvexEngine.Mesh::set_bindposes", &MeshCalls::set_bindposes);
    AddInternalCall("OrvexEngine.Mesh::CombineMeshes", &MeshCalls::CombineMeshes);
}

// Same scheme for the filter, whose bindings expect self to be a MeshFilter and not a Mesh.
void RegisterMeshFilterBindings()
{
    AddInternalCall("OrvexEngine.MeshFilter::get_mesh", &MeshCalls::get_mesh);
    AddInternalCall("OrvexEngine.MeshFilter::set_mesh", &MeshCalls::set_mesh);
    AddInternalCall("OrvexEngine.MeshFilter::get_sharedMesh", &MeshCalls::get_sharedMesh);
}

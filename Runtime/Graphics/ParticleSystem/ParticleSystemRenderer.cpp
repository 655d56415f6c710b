/*
 * Turns the live particles of a system into vertices in the device's dynamic buffer for the
 * current camera. Render gathers camera, renderer and sheet settings into one draw record, sorts
 * by distance when asked, and passes each particle set to DrawParticleSystem. That step has the
 * system compute colours, sizes and frames into scratch memory, then writes camera-space quads,
 * split over jobs for large chunks, or world-space mesh copies. The mesh path reads a cached index
 * list, which UpdateCachedMesh must have built beforehand. Bounds take a separate path through
 * SetBounds and the end-of-frame update.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const AABB kZeroBounds(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));

// Sort keys are the sort value times this, as integers.
constexpr float kSortKeyScale = 40000.0F;

// One particle's place in the sort.
struct SortEntry
{
    // Slot the particle held before the sort; SortParticles later overwrites it with the entry's
    // own slot to mark that slot as done.
    int index;
    int key;
};

// Truncated to an int, saturated at both ends; NaN gives 0.
int SaturatingSortKey(float value)
{
    // NaN is the one value unequal to itself. It must go first, since converting it to an int is
    // undefined.
    if (!(value == value))
        return 0;
    // 2^31 is exact as a float, while INT_MAX is not. With the scale of 40000, keys saturate at a
    // depth of about 53687 units.
    if (value >= 2147483648.0F)
        return INT_MAX;
    if (value <= -2147483648.0F)
        return INT_MIN;
    return int(value);
}

// One drawn vertex: position, normal, colour, first texture coordinate and
// tangent, in channel order (52 bytes).
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    // Quads carry the next sheet frame's corner and the blend here; mesh copies carry the mesh's
    // real tangent.
    float tangent[4];
};
// 12 + 12 + 4 + 8 + 16 bytes. Padding would shift the fields away from the packed layout that
// kParticleChannels asks the buffer for.
static_assert(sizeof(ParticleVertex) == 52, "the particle vertex is five packed channels");

constexpr UInt32 kParticleChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                     (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                     (1u << kShaderChannelTangent);

// Squared relative speeds at or below this do not stretch.
constexpr float kMinStretchSquaredSpeed = 0.00001F;

// One slice of one chunk of quads.
struct QuadJob
{
    // The three pointers are borrowed, so what they point to must outlive the job; GenerateChunk
    // waits for its group for that reason.
    const ParticleSystemDrawRecord* record;
    const ParticleSystemParticles* particles;
    const ParticleSystemRenderValues* values;
    // Counts from the start of the particle set, while out already points at the slice's own first
    // vertex.
    std::size_t first;
    std::size_t count;
    ParticleVertex* out;
};

// The largest drawn size at camera-space depth z.
float SizeLimit(const ParticleSystemDrawRecord& record, float z)
{
    // The view's width shrinks linearly from the far plane to the camera, and z is negative in
    // front of it. With a far width of 200, a far clip of 100 and a share of 0.5, a particle at z
    // = -10 may be 100 / 100 * 10 = 10 wide, half of the 20 units visible there. An orthographic
    // view is equally wide at each depth.
    const float width = record.farPlaneWidth * record.maxParticleSize;
    if (record.orthographic)
        return width;
    return -(width / record.farClip) * z;
}

float LimitedSize(float size, float limit)
{
    return size <= limit ? size : limit;
}

// Truncated to an unsigned 32-bit value, saturated; NaN and negatives as 0.
UInt32 SaturatingFrame(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, ends up here too.
    if (!(value > 0.0F))
        return 0;
    if (value >= 4294967296.0F)
        return UINT_MAX;
    return UInt32(value);
}

// The texture corners of frame k of the sheet, and of frame k + 1 in the
// tangents, with the blend between them.
struct SheetCorners
{
    float uv[4][2];
    float next[4][2];
    float blend;
};

// Frames run left to right and top to bottom, while v grows upwards, hence the flip for the row.
// On a 4 by 2 sheet frame 5 is column 1, row 1: u from 0.25 to 0.5, v from 0 to 0.5. Corners go
// top left, top right, bottom right, bottom left, the order WriteQuad pairs with positions. Both
// tile counts must be at least 1.
void FrameCorners(UInt64 k, int tilesX, int tilesY, float out[4][2])
{
    const float x = float(tilesX);
    const float y = float(tilesY);
    const float column = float(k % UInt64(tilesX));
    const float row = float(k / UInt64(tilesX));
    const float left = column / x;
    const float bottom = 1.0F - (row + 1.0F) / y;
    const float right = left + 1.0F / x;
    const float top = bottom + 1.0F / y;
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    std::memcpy(out, corners, sizeof(corners));
}

void SheetFrame(const ParticleSystemDrawRecord& record, const ParticleSystemRenderValues& values, std::size_t i,
                SheetCorners& out)
{
    // Without frame values the result is frame 0 with blend 0. Otherwise the value is a share of
    // the whole sheet: 0.7 on 4 by 2 tiles gives about 5.6, so frame 5, next frame 6 and a blend
    // of 0.6.
    const float f = values.frames != nullptr ? float(record.tilesX) * float(record.tilesY) * values.frames[i] : 0.0F;
    // Held in 64 bits so that k + 1 below does not wrap to 0 when the frame saturates at UINT_MAX.
    const UInt64 k = SaturatingFrame(f);
    out.blend = f - std::floor(f);
    FrameCorners(k, record.tilesX, record.tilesY, out.uv);
    FrameCorners(k + 1, record.tilesX, record.tilesY, out.next);
}

void WriteQuad(ParticleVertex* out, const Vector3f corners[4], ColorRGBA32 color, const SheetCorners& sheet)
{
    for (int c = 0; c < 4; ++c)
    {
        ParticleVertex& v = out[c];
        v.position = corners[c];
        // The corners are in camera space, where the view looks down negative z, so this normal
        // points back at the viewer.
        v.normal = Vector3f(0.0F, 0.0F, 1.0F);
        v.color = color;
        v.uv[0] = sheet.uv[c][0];
        v.uv[1] = sheet.uv[c][1];
        v.tangent[0] = sheet.next[c][0];
        v.tangent[1] = sheet.next[c][1];
        v.tangent[2] = sheet.blend;
        v.tangent[3] = 0.0F;
    }
}

// Writes the quads of one slice in the record's mode (0 to 3).
void GenerateQuads(const QuadJob& job)
{
    const ParticleSystemDrawRecord& record = *job.record;
    const ParticleSystemParticles& particles = *job.particles;
    const ParticleSystemRenderValues& values = *job.values;
    // Used by the plain billboards alone; the other modes stop in world space first, because their
    // offsets are built there.
    Matrix4x4f particleToCamera;
    MultiplyMatrices4x4(&record.viewMatrix, &record.particleToWorld, &particleToCamera);
    // The world plane of the flat modes.
    Vector3f right(-1.0F, 0.0F, 0.0F);
    // With right along negative x, this spans the horizontal world plane.
    Vector3f up(0.0F, 0.0F, 1.0F);
    if (record.renderMode == ParticleSystemRenderer::kVerticalBillboard)
    {
        up = Vector3f(0.0F, 1.0F, 0.0F);
        // A cross product with world y has no y part, so right stays horizontal and the quad
        // stands upright however the camera is pitched. The product shrinks towards zero when the
        // turned axis nears y, hence the guarded normalisation.
        right = NormalizeSafe(Cross(up, record.viewMatrix.MultiplyVector3(Vector3f(0.0F, 0.0F, 1.0F))));
    }
    ParticleVertex* out = job.out;
    SheetCorners sheet;
    Vector3f corners[4];
    for (std::size_t i = job.first; i < job.first + job.count; ++i, out += 4)
    {
        const float size = values.sizes[i];
        switch (record.renderMode)
        {
        case ParticleSystemRenderer::kStretched:
        {
            // The quad runs from the particle back along its velocity relative to the scaled
            // camera velocity. Particle rotation plays no part in this mode.
            const Vector3f p = record.particleToWorld.MultiplyPoint3(particles.position[i]);
            const Vector3f v =
                record.particleToWorld.MultiplyVector3(particles.velocity[i] + particles.animatedVelocity[i]) -
                record.cameraVelocity * record.cameraVelocityScale;
            const float squared = SqrMagnitude(v);
            // The tail lies v * b behind the head, a length of speed * velocityScale + size *
            // lengthScale. At speed 4, velocity scale 0.5, size 1 and length scale 2, b is 0.5 + 2
            // / 4 = 1 and the streak is 4 long. Near zero speed the inverse root would blow up, so
            // b is 0 and the tail meets the head.
            const float b = squared > kMinStretchSquaredSpeed
                                ? record.velocityScale + size * record.lengthScale * FastInvSqrt(squared)
                                : 0.0F;
            const Vector3f head = record.viewMatrix.MultiplyPoint3(p);
            const Vector3f tail = record.viewMatrix.MultiplyPoint3(p - v * b);
            // The limit is taken at the tail's depth and applied to the width; the length is not
            // limited.
            const float width = LimitedSize(size, SizeLimit(record, tail.z));
            // The offset is added to x and y alone, so each end keeps its own depth. Corners 0 and
            // 3 sit at the head, which puts the left edge of the sheet frame there.
            const Vector2f o = CalculateSideOffset(head, head - tail, width * 0.5F);
            corners[0] = Vector3f(head.x + o.x, head.y + o.y, head.z);
            corners[1] = Vector3f(tail.x + o.x, tail.y + o.y, tail.z);
            corners[2] = Vector3f(tail.x - o.x, tail.y - o.y, tail.z);
            corners[3] = Vector3f(head.x - o.x, head.y - o.y, head.z);
            break;
        }
        case ParticleSystemRenderer::kHorizontalBillboard:
        case ParticleSystemRenderer::kVerticalBillboard:
        {
            const Vector3f p = record.particleToWorld.MultiplyPoint3(particles.position[i]);
            const Vector3f c = record.viewMatrix.MultiplyPoint3(p);
            // The centre's depth sets the limit for the whole quad, even though its corners may
            // lie at different depths.
            const float h = LimitedSize(size, SizeLimit(record, c.z)) * 0.5F;
            const float cosine = std::cos(particles.rotation[i]);
            const float sine = std::sin(particles.rotation[i]);
            // a and d are perpendicular vectors in the world plane, both turned by the particle's
            // rotation. The corners are p plus and minus each, moved to camera space last.
            const Vector3f a = (right * cosine + up * sine) * h;
            const Vector3f d = (up * cosine - right * sine) * h;
            corners[0] = record.viewMatrix.MultiplyPoint3(p + a);
            corners[1] = record.viewMatrix.MultiplyPoint3(p + d);
            corners[2] = record.viewMatrix.MultiplyPoint3(p - a);
            corners[3] = record.viewMatrix.MultiplyPoint3(p - d);
            break;
        }
        // Mode 0 and any value without a case of its own.
        default:
        {
            // Offsets are added after the move to camera space and leave z alone, so the quad
            // stays parallel to the view plane.
            const Vector3f c = particleToCamera.MultiplyPoint3(particles.position[i]);
            const float h = LimitedSize(size, SizeLimit(record, c.z)) * 0.5F;
            const float cosine = std::cos(particles.rotation[i]);
            const float sine = std::sin(particles.rotation[i]);
            // A square of side 2h turned clockwise by the rotation.
            corners[0] = c + Vector3f(-cosine + sine, sine + cosine, 0.0F) * h;
            corners[1] = c + Vector3f(cosine + sine, -sine + cosine, 0.0F) * h;
            corners[2] = c + Vector3f(cosine - sine, -sine - cosine, 0.0F) * h;
            corners[3] = c + Vector3f(-cosine - sine, sine - cosine, 0.0F) * h;
            break;
        }
        }
        // The index is that of the whole set, since colours and frames are not cut into slices.
        SheetFrame(record, values, i, sheet);
        WriteQuad(out, corners, values.colors[i], sheet);
    }
}

// Adapts GenerateQuads to the scheduler's function type. The results go out through the job's
// vertex pointer, so there is nothing to return.
void* QuadJobFunction(void* userData)
{
    GenerateQuads(*static_cast<const QuadJob*>(userData));
    return nullptr;
}

// The quads of particles [first, first + count) into out: by jobs, one per
// slice, when the chunk is large and the scheduler takes them, else here.
// The bytes are the same either way.
void GenerateChunk(const ParticleSystemDrawRecord& record, const ParticleSystemParticles& particles,
                   const ParticleSystemRenderValues& values, std::size_t first, std::size_t count, ParticleVertex* out)
{
    // Rounded up: 5333 quads in slices of 1024 make 6 jobs, five full ones and one of 213. A count
    // above kMaxQuadsPerChunk would overrun the array below.
    constexpr int kMaxJobs = (ParticleSystemRenderer::kMaxQuadsPerChunk + ParticleSystemRenderer::kQuadsPerJob - 1) /
                             ParticleSystemRenderer::kQuadsPerJob;
    JobScheduler* scheduler = GetJobScheduler();
    if (count < std::size_t(ParticleSystemRenderer::kMinQuadsForJobs) || scheduler == nullptr)
    {
        GenerateQuads(QuadJob{&record, &particles, &values, first, count, out});
        return;
    }
    const JobGroupID group = scheduler->BeginGroup(0);
    // On this stack frame, so the function must not return while a job can still read its record.
    QuadJob jobs[kMaxJobs];
    int jobCount = 0;
    for (std::size_t offset = 0; offset < count; offset += ParticleSystemRenderer::kQuadsPerJob)
    {
        const std::size_t slice = std::min(count - offset, std::size_t(ParticleSystemRenderer::kQuadsPerJob));
        QuadJob& job = jobs[jobCount++];
        // Each slice gets its own range of four vertices per quad, so the jobs write side by side
        // without locks.
        job = QuadJob{&record, &particles, &values, first + offset, slice, out + offset * 4};
        // The records lie at the same addresses for every chunk: a slice's
        // estimate follows its first particle instead.
        if (group < 0 ||
            !scheduler->SubmitJob(group, QuadJobFunction, &job, nullptr, nullptr, &particles.position[first + offset]))
            GenerateQuads(job);
    }
    // Besides the records on the stack, the vertex memory depends on this wait: the caller
    // releases the chunk as soon as this function returns.
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

// Scratch memory of the draws, kept from draw to draw and grown when a draw
// needs more, so that steady frames allocate nothing. Main thread.
struct alignas(16) ScratchUnit
{
    // Counting in 16-byte units keeps the block's start aligned for the arrays that callers lay
    // out at multiples of 16.
    UInt8 bytes[16];
};
void* GrowScratch(std::vector<ScratchUnit>& scratch, std::size_t bytes)
{
    // Rounds up to whole units: 20 bytes take 2.
    const std::size_t units = (bytes + sizeof(ScratchUnit) - 1) / sizeof(ScratchUnit);
    // Growing may move the block, so pointers from an earlier call on the same scratch must not be
    // used afterwards.
    if (scratch.size() < units)
        scratch.resize(units);
    return scratch.data();
}
// The render values of the set being drawn.
std::vector<ScratchUnit>& RenderValueScratch()
{
    // Separate from the combined set's scratch because both are in use at once: growing a shared
    // block here would move the combined particles while they are being drawn.
    static std::vector<ScratchUnit> scratch;
    return scratch;
}
// The combined set of a distance-sorted system with sub-emitter particles.
std::vector<ScratchUnit>& CombinedSetScratch()
{
    static std::vector<ScratchUnit> scratch;
    return scratch;
}

// Copies of the record's mesh, one per particle, in chunks of at most
// 65 536 vertices and 32 000 indices, in world space.
void DrawMeshParticles(const ParticleSystemDrawRecord& record, const ParticleSystemParticles& particles,
                       const ParticleSystemRenderValues& values, const CustomPropertyBlock* properties,
                       const ChannelBinding& channels)
{
    // Null when UpdateCachedMesh rejected the mesh. The index count is checked as well, because it
    // is a divisor below.
    Mesh* mesh = record.mesh;
    if (mesh == nullptr || record.meshIndexCount <= 0)
        return;
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const std::size_t first = subMesh.firstVertex;
    const std::size_t vertexCount = subMesh.vertexCount;
    const std::size_t indexCount = std::size_t(record.meshIndexCount);
    // Meshes without vertices, or too large for one particle per chunk,
    // draw nothing.
    if (vertexCount == 0 || first + vertexCount > mesh->GetVertexCount())
        return;
    // A mesh of 24 vertices and 36 indices gives min(2730, 888) = 888. One copy fewer than that is
    // put in a chunk, here 887 with 31932 indices. More than 32768 vertices or 16000 indices leave
    // less than 2, and nothing is drawn.
    const std::size_t chunkSize = std::min(65536 / vertexCount, 32000 / indexCount);
    if (chunkSize < 2)
        return;
    const std::size_t perChunk = chunkSize - 1;
    const std::size_t triangles = indexCount / 3;

    GfxDevice& device = GetGfxDevice();
    float savedView[16];
    // Copied out because the device returns a pointer, and the values are handed back to it after
    // each chunk is filled.
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    VertexBufferData data;
    UInt32 missing = 0;
    // A channel the mesh lacks is recognised below by its null data pointer, and each has a
    // fallback: zero normal and tangent, white colour, zero texture coordinate.
    mesh->FillVertexBufferData(data,
                               (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                   (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                   (1u << kShaderChannelTangent),
                               missing);
    const ChannelInfo& positions = data.channels[kShaderChannelVertex];
    const ChannelInfo& normals = data.channels[kShaderChannelNormal];
    const ChannelInfo& colors = data.channels[kShaderChannelColor];
    const ChannelInfo& uvs = data.channels[kShaderChannelTexCoord0];
    const ChannelInfo& tangents = data.channels[kShaderChannelTangent];
    if (positions.data == nullptr)
        return;
    // v counts from the sub-mesh's first vertex. Callers copy the bytes out with memcpy, so the
    // channel data needs no particular alignment.
    auto element = [first](const ChannelInfo& channel, std::size_t v)
    { return channel.data + (first + v) * std::size_t(channel.stride); };

    DynamicVBO& buffer = device.GetDynamicVBO();
    const std::size_t count = particles.Count();
    for (std::size_t start = 0; start < count; start += perChunk)
    {
        const std::size_t chunk = std::min(perChunk, count - start);
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!buffer.GetChunk(kParticleChannels, UInt32(chunk * vertexCount), UInt32(chunk * indexCount),
                             DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
            return;
        ParticleVertex* out = static_cast<ParticleVertex*>(vertexMemory);
        UInt16* outIndices = static_cast<UInt16*>(indexMemory);
        for (std::size_t j = 0; j < chunk; ++j)
        {
            const std::size_t i = start + j;
            // Sets without axes turn about world or emitter y, depending on particleToWorld.
            const Vector3f axis =
                particles.usesAxisOfRotation ? particles.axisOfRotation[i] : Vector3f(0.0F, 1.0F, 0.0F);
            const Quaternionf q = AxisAngleToQuaternion(axis, particles.rotation[i]);
            const float size = values.sizes[i];
            Matrix4x4f trs;
            Matrix4x4f vertexMatrix;
            // Built without the particle's size, so a particle of size 3 does not get normals and
            // tangents three times as long.
            Matrix4x4f normalMatrix;
            trs.SetTRS(particles.position[i], q, Vector3f(size, size, size));
            MultiplyMatrices4x4(&record.particleToWorld, &trs, &vertexMatrix);
            trs.SetTRS(particles.position[i], q, Vector3f(1.0F, 1.0F, 1.0F));
            MultiplyMatrices4x4(&record.particleToWorld, &trs, &normalMatrix);
            const ColorRGBA32 tint = values.colors[i];
            for (std::size_t v = 0; v < vertexCount; ++v, ++out)
            {
                Vector3f position;
                std::memcpy(&position, element(positions, v), sizeof(position));
                out->position = vertexMatrix.MultiplyPoint3(position);
                out->normal = Vector3f(0.0F, 0.0F, 0.0F);
                std::memset(out->tangent, 0, sizeof(out->tangent));
                if (normals.data != nullptr)
                {
                    Vector3f normal;
                    std::memcpy(&normal, element(normals, v), sizeof(normal));
                    out->normal = normalMatrix.MultiplyVector3(normal);
                    // Tangents are written only for meshes that have normals too. The fourth
                    // component is a handedness sign, so it is copied and not rotated.
                    if (tangents.data != nullptr)
                    {
                        float tangent[4];
                        std::memcpy(tangent, element(tangents, v), sizeof(tangent));
                        const Vector3f turned =
                            normalMatrix.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
                        out->tangent[0] = turned.x;
                        out->tangent[1] = turned.y;
                        out->tangent[2] = turned.z;
                        out->tangent[3] = tangent[3];
                    }
                }
                // White leaves the tint unchanged, since 255 * tint / 255 is tint.
                ColorRGBA32 meshColor(255, 255, 255, 255);
                if (colors.data != nullptr)
                    std::memcpy(&meshColor, element(colors, v), sizeof(meshColor));
                // The products are formed as ints, so they do not overflow a byte before the
                // division: 128 with 128 gives 16384 / 255 = 64.
                out->color = ColorRGBA32(UInt8(meshColor.r * tint.r / 255), UInt8(meshColor.g * tint.g / 255),
                                         UInt8(meshColor.b * tint.b / 255), UInt8(meshColor.a * tint.a / 255));
                out->uv[0] = 0.0F;
                out->uv[1] = 0.0F;
                if (uvs.data != nullptr)
                    std::memcpy(out->uv, element(uvs, v), sizeof(out->uv));
            }
            // Mesh indices count from the start of the mesh's vertices, so first is taken off and
            // the copy's base added. With first 100 and 24 vertices, index 105 in copy 2 becomes 5
            // + 48 = 53. The chunk limit of 65536 vertices keeps the result within 16 bits.
            const std::size_t base = j * vertexCount;
            for (std::size_t k = 0; k < indexCount; ++k)
                *outIndices++ = UInt16(record.meshIndices[k] - first + base);
        }
        buffer.ReleaseChunk(UInt32(chunk * vertexCount), UInt32(chunk * indexCount));
        // These vertices are in world space, unlike the quads, so the draw still needs the view
        // matrix.
        device.SetViewMatrix(savedView);
        if (properties != nullptr)
            device.SetMaterialProperties(MakePropertyLists(*properties));
        buffer.DrawChunk(channels, int(triangles * chunk));
    }
}
} // namespace

// Sorts small index and key pairs, then moves the particles by swaps, which avoids a second copy
// of every particle array.
void ParticleSystemRenderer::SortParticles(const Matrix4x4f& particleToCamera, ParticleSystemParticles& particles,
                                           int sortMode)
{
    const std::size_t count = particles.Count();
    if (count < 2 || sortMode < 1 || sortMode > 3)
        return;
    SortEntry* entries = static_cast<SortEntry*>(AllocateWithLabel(
        count * sizeof(SortEntry), alignof(SortEntry), kMemDefaultTemp, kAllocateOptionNone, __FILE__, __LINE__));
    // The set then keeps its order, and the caller can still draw it.
    if (entries == nullptr)
        return;
    // Elements 2, 6 and 10 are the depth row of a column-major matrix. The translation is left out
    // because it would shift every key equally. Depth is negative in front of the camera, so
    // ascending keys run from far to near: z = -10 gives -400000 and comes before z = -2 with
    // -80000.
    const float* m = particleToCamera.GetPtr();
    for (std::size_t i = 0; i < count; ++i)
    {
        float value;
        if (sortMode == 1)
        {
            const Vector3f& p = particles.position[i];
            value = (m[2] * p.x + m[6] * p.y + m[10] * p.z) * kSortKeyScale;
        }
        else if (sortMode == 2)
            value = -kSortKeyScale * particles.lifetime[i];
        else
            value = kSortKeyScale * particles.lifetime[i];
        entries[i].index = int(i);
        entries[i].key = SaturatingSortKey(value);
    }
    std::sort(entries, entries + count, [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
    // Slot k takes the particle entries[k].index held before; each cycle of
    // the permutation is followed once, marking its slots done.
    for (std::size_t start = 0; start < count; ++start)
    {
        std::size_t slot = start;
        // Take particles A B C with indices 2, 0, 1. Swapping slots 0 and 2 gives C B A, then
        // swapping 2 and 1 gives C A B, which is the wanted order. Slot 1 then points back to the
        // start and needs no swap, as the earlier ones have carried its particle there.
        while (std::size_t(entries[slot].index) != slot)
        {
            const std::size_t next = std::size_t(entries[slot].index);
            entries[slot].index = int(slot);
            if (next == start)
                break;
            particles.SwapParticles(slot, next);
            slot = next;
        }
    }
    FreeWithLabel(entries, kMemDefaultTemp);
}

void ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(ParticleSystem& system, bool isRoot)
{
    // The walk never skips the system it starts at, as for a root.
    static_cast<void>(isRoot);
    ParticleSystem::WalkDrawnSubEmitters(system, [](ParticleSystem& visited)
                                         { visited.GetParticles().EnableAxisOfRotation(); });
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode), m_MeshIndices(kMemDefault), m_WorldBounds(kZeroBounds)
{
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    m_MeshIndices.clear();
}

// Supplies the factory that builds a renderer with the label and creation mode the caller passes.
void ParticleSystemRenderer::RegisterClass()
{
    RegisterDerivedClass<ParticleSystemRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ParticleSystemRenderer>(label, mode, __FILE__, __LINE__); });
}

void ParticleSystemRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The cache is not serialized, so it is rebuilt from m_Mesh, after the base class has finished
    // its own loading step.
    UpdateCachedMesh();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // A negative share would make SizeLimit negative in front of the camera, and LimitedSize would
    // pass that on to the corners.
    if (!(m_MaxParticleSize > 0.0F))
        m_MaxParticleSize = 0.0F;
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    // These values repeat the member initialisers in the header, so a reset renderer matches a new
    // one; change both together.
    m_RenderMode = kBillboard;
    m_SortMode = 0;
    m_MaxParticleSize = 0.5F;
    m_CameraVelocityScale = 0.0F;
    m_VelocityScale = 0.0F;
    m_LengthScale = 2.0F;
    m_SortingFudge = 0.0F;
    m_Mesh = PPtr<Mesh>();
    m_WorldBounds = kZeroBounds;
}

void ParticleSystemRenderer::DrawParticleSystem(ParticleSystem& system, const ParticleSystemDrawRecord& record,
                                                ParticleSystemParticles& particles, const ChannelBinding& channels)
{
    const std::size_t count = particles.Count();
    if (count == 0)
        return;
    // The flag comes from the system passed in, which for a combined set is the root system.
    const bool frames = system.GetUVModule().GetEnabled();
    // One scratch block holds colours, then sizes, then frames if used. Each part is rounded up to
    // 16 bytes so the next starts aligned: 5 colours take 20 bytes and occupy 32.
    const std::size_t colorBytes = (count * sizeof(ColorRGBA32) + 15) & ~std::size_t(15);
    const std::size_t floatBytes = (count * sizeof(float) + 15) & ~std::size_t(15);
    UInt8* bytes = static_cast<UInt8*>(GrowScratch(RenderValueScratch(), colorBytes + floatBytes * (frames ? 2 : 1)));
    ParticleSystemRenderValues values;
    values.colors = reinterpret_cast<ColorRGBA32*>(bytes);
    values.sizes = reinterpret_cast<float*>(bytes + colorBytes);
    // Null tells SheetFrame to use frame 0 for each particle.
    values.frames = frames ? reinterpret_cast<float*>(bytes + colorBytes + floatBytes) : nullptr;
    system.CalculateRenderValues(particles, values);
    const CustomPropertyBlock* properties =
        record.renderer != nullptr ? record.renderer->GetCustomProperties() : nullptr;

    if (record.renderMode == kMesh)
    {
        DrawMeshParticles(record, particles, values, properties, channels);
        return;
    }
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    for (std::size_t start = 0; start < count; start += kMaxQuadsPerChunk)
    {
        // 12000 particles go out as chunks of 5333, 5333 and 1334.
        const std::size_t chunk = std::min(count - start, std::size_t(kMaxQuadsPerChunk));
        void* vertices = nullptr;
        void* indices = nullptr;
        // Four vertices per quad and no indices of its own, as the draw is of the quad kind.
        if (!buffer.GetChunk(kParticleChannels, UInt32(chunk * 4), 0, DynamicVBO::kDrawQuads, &vertices, &indices))
            return;
        GenerateChunk(record, particles, values, start, chunk, static_cast<ParticleVertex*>(vertices));
        buffer.ReleaseChunk(UInt32(chunk * 4), 0);
        // Two triangles per quad. The vertices are already in camera space, so the view matrix
        // must not be applied again.
        DrawCameraSpaceChunk(properties, channels, int(chunk * 2));
    }
}

void ParticleSystemRenderer::Render(int, const ChannelBinding* channels)
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    ParticleSystem* system = gameObject != nullptr
                                 ? static_cast<ParticleSystem*>(gameObject->FindComponent(kClassIDParticleSystem))
                                 : nullptr;
    if (system == nullptr || channels == nullptr)
        return;
    // Done before any combined set is built, so the axes exist by the time the particles are
    // copied and drawn.
    if (m_RenderMode == kMesh)
        SetUsesAxisOfRotationRecursive(*system, true);
    if (system->GetParticles().Count() == 0)
        return;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;

    ParticleSystemDrawRecord record;
    // A copy, so that all chunks and jobs of this draw work from the same view.
    std::memcpy(record.viewMatrix.GetPtr(), GetGfxDevice().GetViewMatrix(), sizeof(float) * 16);
    // Particles that move with the transform are stored relative to the emitter; the others are
    // already in world space.
    if (system->GetSettings().moveWithTransform)
        record.particleToWorld = system->GetState().emitterMatrix;
    else
        record.particleToWorld.SetIdentity();

    // Distance sorting: the system's own set in place, or one combined set
    // of every walked system when the sub-emitters add particles.
    ParticleSystemParticles combined;
    bool drawCombined = false;
    // Distance depends on the camera, so this order has to be made per draw. The lifetime modes do
    // not, and are not sorted here.
    if (m_SortMode == 1)
    {
        std::size_t total = 0;
        ParticleSystem::WalkDrawnSubEmitters(*system, [&total](ParticleSystem& visited)
                                             { total += visited.GetParticles().Count(); });
        Matrix4x4f particleToCamera;
        MultiplyMatrices4x4(&record.viewMatrix, &record.particleToWorld, &particleToCamera);
        // The walk visits the system itself too, so a larger total means that sub-emitters have
        // particles to add.
        if (total > system->GetParticles().Count())
        {
            // Both flags are set before the block size is asked for, so that it can take the
            // optional arrays into account.
            combined.usesAxisOfRotation = true;
            combined.usesEmissionFraction = true;
            // The memory belongs to the static scratch, and combined merely uses it. It must stay
            // untouched until the draw below is done.
            combined.AssignExternal(GrowScratch(CombinedSetScratch(), combined.GetExternalBlockSize(total)), total);
            drawCombined = true;
            std::size_t offset = 0;
            // Each set is copied behind the previous one. The visits must match those that
            // produced total, or the copies would not fit the block.
            ParticleSystem::WalkDrawnSubEmitters(*system,
                                                 [&combined, &offset](ParticleSystem& visited)
                                                 {
                                                     combined.CopyFrom(visited.GetParticles(), offset);
                                                     offset += visited.GetParticles().Count();
                                                 });
            SortParticles(particleToCamera, combined, 1);
        }
        else
            SortParticles(particleToCamera, system->GetParticles(), 1);
    }

    const ParticleSystemState& state = system->GetState();
    record.cameraVelocity = camera->GetVelocity();
    record.mesh = m_CachedMesh;
    record.renderer = this;
    // Points into the renderer's own list, so UpdateCachedMesh must not run while the record is in
    // use.
    record.meshIndices = m_MeshIndices.data();
    record.meshIndexCount = int(m_MeshIndices.size());
    record.renderMode = m_RenderMode;
    // FrameCorners divides by the tile counts, so 0 is raised to 1.
    record.tilesX = std::max(state.sheetTilesX, 1);
    record.tilesY = std::max(state.sheetTilesY, 1);
    record.maxParticleSize = m_MaxParticleSize;
    record.cameraVelocityScale = m_CameraVelocityScale;
    record.lengthScale = m_LengthScale;
    record.velocityScale = m_VelocityScale;
    // Together with the far clip this gives SizeLimit the view's width at any depth.
    record.farPlaneWidth = camera->CalculateFarPlaneWorldSpaceLength();
    record.farClip = camera->GetFar();
    record.orthographic = camera->GetOrthographic();

    // Depth order mixes particles of several systems, so a combined set is one draw that takes its
    // render values from the root system. Otherwise each visited system is drawn with its own
    // values but the same record.
    if (drawCombined)
        DrawParticleSystem(*system, record, combined, *channels);
    else
        ParticleSystem::WalkDrawnSubEmitters(*system,
                                             [&record, channels](ParticleSystem& visited) {
                                                 DrawParticleSystem(visited, record, visited.GetParticles(), *channels);
                                             });
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    // Kept as the result when there is no game object or transform to convert by.
    AABB local = m_WorldBounds;
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->QueryTransform())
            InverseTransformAABBPositionRotation(m_WorldBounds, transform->GetPosition(), transform->GetRotation(),
                                                 local);
    GetTransformInfoForWriting().localAABB = local;
}

void ParticleSystemRenderer::UpdateRenderer()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->FindComponent(kClassIDParticleSystem) != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        SetInUpdateList(false);
    // Runs in both cases and comes last, so the base class sees the visibility and list state
    // chosen above.
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::SetBounds(const AABB& bounds)
{
    m_WorldBounds = bounds;
    SetInUpdateList(true);
}

// Render draws from this cache and not from m_Mesh, so a newly set mesh takes effect once this has
// run.
void ParticleSystemRenderer::UpdateCachedMesh()
{
    // Cleared first, so each early return leaves no mesh and no indices, and DrawMeshParticles
    // then draws nothing.
    m_CachedMesh = nullptr;
    m_MeshIndices.clear();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        return;
    // firstByte is a byte offset into 16-bit indices, hence the halving: offset 120 with 36
    // indices needs a buffer of at least 96.
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    // A sub-mesh that claims indices beyond the buffer is not drawn.
    if (subMesh.firstByte / 2 + std::size_t(subMesh.indexCount) > std::size_t(mesh->GetIndexCount()))
        return;
    m_CachedMesh = mesh;
    const UInt16* indices = mesh->GetSubMeshBuffer16(0);
    const int indexCount = int(subMesh.indexCount);
    if (subMesh.isTriStrip != 0)
    {
        // Sized before Destripify fills it, so both functions must agree on how many triangles the
        // strip holds. A strip without triangles leaves the list empty.
        m_MeshIndices.resize_uninitialized(UInt32(CountTrianglesInStrip(indices, indexCount)) * 3);
        if (!m_MeshIndices.empty())
            Destripify(indices, indexCount, m_MeshIndices.data());
    }
    else
        m_MeshIndices.assign(indices, indices + indexCount);
}

// The strings are the names the values are stored under, so renaming one cuts it off from saved
// data. The mesh cache and world bounds are left out: one is rebuilt after loading, the other is
// reported through SetBounds.
template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

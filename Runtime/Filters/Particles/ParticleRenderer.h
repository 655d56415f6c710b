#pragma once

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

class ChannelBinding;
class ParticleEmitter;
struct Particle;

// The texture-sheet animation of a particle renderer: a sheet of x × y
// frames, run through cycles times over each particle's life.
struct UVAnimation
{
    DECLARE_SERIALIZE(UVAnimation)

    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0F;
};

template <class TransferFunction> void UVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", kDebugPropertyMask);
    transfer.Transfer(yTile, "y Tile", kDebugPropertyMask);
    transfer.Transfer(cycles, "cycles", kDebugPropertyMask);
}

// One particle vertex as the dynamic buffer takes it: 36 bytes, the channels
// position, normal, colour and first texture coordinate.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ParticleVertex) == 36, "particle vertices are packed");

// Draws the particles of the legacy emitter on its game object as one batch
// of quads for every camera that draws it, built in the camera's space:
// camera-facing squares, squares stretched along the velocity, or squares in
// a world plane, each showing one frame of the texture sheet by the
// particle's age. Visible while the emitter has particles; the emitter
// queues it for the update pass every frame. Main thread only.
class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, kClassIDParticleRenderer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Values of m_StretchParticles. Any other value draws as kBillboard.
    enum RenderMode
    {
        kBillboard = 0,
        // Stretched along the velocity in the camera's plane, tail ahead.
        kScreenSpaceStretched = 1,
        kSortedBillboard = 2,
        // Stretched along the velocity, tail behind, its width facing the
        // camera.
        kStretched = 3,
        // Lying in the world's x-z plane.
        kHorizontalBillboard = 4,
        // Upright, turned about the world's y axis to the camera.
        kVerticalBillboard = 5,
    };

    // Invisible, without a frame table.
    ParticleRenderer(MemLabel label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    // Object
    // The base's, then the frame table rebuilt.
    void AfterLoad(AfterLoadMode mode) override;
    // The base's; a maximum particle size not above 0 becomes 0, tiles below
    // 1 become 1, cycles not above 0 become 0.
    void CheckConsistency() override;
    void Reset() override;

    // BaseRenderer
    // Nothing without channels, an emitter with particles or a current
    // camera, or when the dynamic buffer refuses the chunk.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    // The placement when the transform is dirty; when the bounds are, the
    // emitter's particle box (with mode 3's tails) grown by the half
    // diagonal of the largest particle, moved to the other space by the
    // transform's position and rotation only.
    void UpdateTransformInfo() override;

    // Renderer
    // Visible exactly while the emitter has particles (bounds marked when it
    // has); without an emitter off the update list. Then the base's.
    void UpdateRenderer() override;

    // Frames of the sheet: x × y, or 0 for a 1 × 1 sheet (the whole texture).
    UInt64 GetFrameCount() const { return m_FrameCount; }
    const std::vector<Rectf>& GetFrameTable() const { return m_FrameTable; }
    // Frame i's rectangle (u, v of its lower-left corner, then its size);
    // the whole texture without frames.
    Rectf GetFrame(UInt64 index) const;

    // Sorts particles[0..count) in place by ascending depths[i] (farthest
    // from the camera first), swapping the depths along: a gnome sort, stable
    // and quick when little changed since the last frame, quadratic when the
    // order is reversed.
    static void SortByDepth(float* depths, Particle* particles, size_t count);
    // The depth buffer every renderer's sorted draw shares; it only grows.
    static size_t GetDepthBufferSize();

    static void RegisterClass();

    float m_CameraVelocityScale = 0.0F;
    int m_StretchParticles = kBillboard;
    float m_LengthScale = 2.0F;
    float m_VelocityScale = 0.0F;
    // A fraction of the view width at the particle's depth.
    float m_MaxParticleSize = 0.25F;
    UVAnimation m_UVAnimation;

private:
    ParticleEmitter* FindEmitter() const;
    void BuildFrameTable();

    UInt64 m_FrameCount = 0;
    // The sheet the frames were built for.
    UInt64 m_SheetColumns = 1;
    UInt64 m_SheetRows = 1;
    std::vector<Rectf> m_FrameTable;
};

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kDebugPropertyMask);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kDebugPropertyMask);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

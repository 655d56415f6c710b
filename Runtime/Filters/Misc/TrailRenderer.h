#pragma once

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <deque>

class ChannelBinding;

// Leaves a fading ribbon behind its moving game object. While the transform
// moves, the end-of-frame update records its world position with the game
// time; points older than m_Time seconds drop off the tail. Every camera
// draws the points, the newest replaced by the object's current position, as
// one camera-facing ribbon coloured by a five-colour gradient from head to
// tail. With autodestruct on, the game object is destroyed once the trail,
// after having had more than two points, is down to two or fewer. Main thread
// only.
class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, kClassIDTrailRenderer, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        // On, and the trail has had more than two points.
        kAutodestructArmed = 2,
    };

    // The five gradient colours, head (0) to tail (4).
    struct Colors
    {
        static const char* GetTypeString() { return "Gradient"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);

        ColorRGBA32 color[5];
    };

    // The moved flag is set, so that the first update records a point.
    TrailRenderer(MemLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    // Object
    // Colours 0-3 opaque white, colour 4 white with alpha 0, m_Time 5 s,
    // m_MinVertexDistance 0.1, no points, the moved flag set; the widths and
    // the autodestruct state stay.
    void Reset() override;

    // BaseRenderer
    // Nothing without channels, with fewer than two points, without a
    // current camera or when the dynamic buffer refuses a chunk. Refits the
    // trail bounds to the drawn points plus the larger width.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    // Every time: the placement from the transform, the trail bounds as the
    // world bounds, and those brought into the transform's position and
    // rotation (not its scale) as the local bounds.
    void UpdateTransformInfo() override;

    // Renderer
    // Expires old points, records the position when the transform moved
    // further than m_MinVertexDistance, marks the bounds, runs the
    // autodestruct and queues the trail for the next frame again.
    void UpdateRenderer() override;

    // Newest first, with their game times in seconds.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }
    const AABB& GetTrailBounds() const { return m_TrailBounds; }
    bool GetMovedFlag() const { return m_WasMoved; }

    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const ColorRGBA32* GetColors() const { return m_Colors.color; }
    void SetColor(int index, const ColorRGBA32& color) { m_Colors.color[index] = color; }
    int GetAutodestructState() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructOn : kAutodestructOff; }

    static void RegisterClass();
    // The "OnTransformChanged" handler.
    static void InitializeClass();

private:
    LineParameters m_Parameters;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    // Seconds a point lives.
    float m_Time = 0.0F;
    float m_MinVertexDistance = 0.0F;
    Colors m_Colors;
    // World space; zero until the first update or draw.
    AABB m_TrailBounds = AABB::zero;
    int m_Autodestruct = kAutodestructOff;
    bool m_WasMoved = true;
};

template <class TransferFunction> void TrailRenderer::Colors::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(color[0], "m_Color[0]");
    transfer.Transfer(color[1], "m_Color[1]");
    transfer.Transfer(color[2], "m_Color[2]");
    transfer.Transfer(color[3], "m_Color[3]");
    transfer.Transfer(color[4], "m_Color[4]");
}

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kDebugPropertyMask);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kDebugPropertyMask);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kDebugPropertyMask);
    transfer.Transfer(m_Colors, "m_Colors", kDebugPropertyMask);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    // Stored as a bool: reading "on" keeps an armed trail armed.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct != kAutodestructArmed)
            m_Autodestruct = kAutodestructOn;
    }
}

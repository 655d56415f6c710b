#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
class MinMaxAABB;

// An axis-aligned box as center and extent (half sizes), six floats.
// Serialized as "m_Center" and "m_Extent".
class AABB
{
public:
    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f& GetExtent() { return m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Grows the box to contain point, through its min/max form.
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& other) const { return m_Center == other.m_Center && m_Extent == other.m_Extent; }
    bool operator!=(const AABB& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
    static const char* GetTypeString() { return "AABB"; }

    static const AABB zero;

    Vector3f m_Center;
    Vector3f m_Extent;
};

inline constexpr AABB AABB::zero;

// An axis-aligned box as its minimum and maximum corners. A new box is empty:
// minimum +infinity and maximum -infinity, so the first Encapsulate makes it
// the point. Not serialized.
class MinMaxAABB
{
public:
    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    // Back to the empty box.
    void Init()
    {
        m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
        m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    }
    // True once the box holds at least one point.
    bool IsValid() const { return std::isfinite(m_Min.x) && std::isfinite(m_Min.y) && std::isfinite(m_Min.z); }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5F; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5F; }

    // Per axis min = min (min, p), max = max (max, p).
    void Encapsulate(const Vector3f& point)
    {
        m_Min = Min(m_Min, point);
        m_Max = Max(m_Max, point);
    }

    Vector3f m_Min = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f m_Max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
};

inline AABB::AABB(const MinMaxAABB& box) : m_Center(box.GetCenter()), m_Extent(box.GetExtent())
{
}

inline void AABB::Encapsulate(const Vector3f& point)
{
    MinMaxAABB box(*this);
    box.Encapsulate(point);
    *this = AABB(box);
}

// center' = m * (center, 1) without a perspective divide; extent' = |upper
// 3x3 of m| * extent. out may be box.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);

// center' = R * center + position, extent' = |R| * extent, R the rotation
// matrix of rotation. out may be box.
void TransformAABBPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);

// The inverse move: center' = R * (center - position), extent' = |R| * extent,
// R the rotation matrix of the conjugate rotation. out may be box.
void InverseTransformAABBPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                          AABB& out);

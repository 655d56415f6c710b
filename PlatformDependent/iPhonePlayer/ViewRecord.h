#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

// A view as the shell keeps it: its transform (a rotation about its centre,
// radians), bounds and centre in points, content scale and subviews. Nothing
// is drawn from it; the surface and the window read its size and turn.
class ViewRecord
{
public:
    ViewRecord() = default;
    explicit ViewRecord(const Rectf& frame);
    virtual ~ViewRecord();
    ViewRecord(const ViewRecord&) = delete;
    ViewRecord& operator=(const ViewRecord&) = delete;

    float GetTransformAngle() const { return m_TransformAngle; }
    void SetTransformAngle(float radians) { m_TransformAngle = radians; }
    const Rectf& GetBounds() const { return m_Bounds; }
    void SetBounds(const Rectf& bounds) { m_Bounds = bounds; }
    const Vector2f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector2f& center) { m_Center = center; }
    float GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(float scale) { m_ContentScaleFactor = scale; }
    int GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int mask) { m_AutoresizingMask = mask; }
    bool GetAutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool resizes) { m_AutoresizesSubviews = resizes; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    // The untransformed frame in the superview: centre and bounds size.
    Rectf GetFrame() const;
    void SetFrame(const Rectf& frame);
    // A rectangle in the coordinates of an ancestor (null: the topmost one,
    // the window) taken into this view's coordinates through every view's
    // turn about its centre on the way down; the bounding box of the turned
    // corners. An unrelated view gives the rectangle unchanged.
    Rectf ConvertRectFromView(const Rectf& rect, const ViewRecord* ancestor) const;

    // The subview is not owned; it leaves its previous superview.
    void AddSubview(ViewRecord* view);
    void RemoveFromSuperview();
    const std::vector<ViewRecord*>& GetSubviews() const { return m_Subviews; }
    ViewRecord* GetSuperview() const { return m_Superview; }

private:
    float m_TransformAngle = 0.0F;
    Rectf m_Bounds;
    Vector2f m_Center;
    float m_ContentScaleFactor = 1.0F;
    int m_AutoresizingMask = 0;
    bool m_AutoresizesSubviews = false;
    bool m_Hidden = false;
    std::vector<ViewRecord*> m_Subviews;
    ViewRecord* m_Superview = nullptr;
};

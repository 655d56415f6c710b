/*
 * Keeps a tree of views linked by plain pointers in both directions and derives their geometry
 * from centre, bounds and turn. Adding, removing and destroying a view change both ends of a link,
 * so neither end keeps a dead pointer. Rectangle conversion climbs the superview links first, then
 * applies each view's turn on the way down.
 */
#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

#include <algorithm>
#include <cmath>

ViewRecord::ViewRecord(const Rectf& frame)
    : m_Bounds(0.0F, 0.0F, frame.width, frame.height),
      m_Center(frame.x + frame.width * 0.5F, frame.y + frame.height * 0.5F)
{
}

ViewRecord::~ViewRecord()
{
    RemoveFromSuperview();
    for (ViewRecord* view : m_Subviews)
        view->m_Superview = nullptr;
}

void ViewRecord::AddSubview(ViewRecord* view)
{
    if (view == nullptr || view == this)
        return;
    // Leaving the old superview first keeps a view in one list only; adding it again to the same
    // superview moves it to the end.
    view->RemoveFromSuperview();
    m_Subviews.push_back(view);
    view->m_Superview = this;
}

void ViewRecord::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    auto& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

Rectf ViewRecord::GetFrame() const
{
    return Rectf(m_Center.x - m_Bounds.width * 0.5F, m_Center.y - m_Bounds.height * 0.5F, m_Bounds.width,
                 m_Bounds.height);
}

void ViewRecord::SetFrame(const Rectf& frame)
{
    // The bounds origin stays as it was. A frame of (0, 264, 320, 216) gives the centre (160,
    // 372).
    m_Bounds.width = frame.width;
    m_Bounds.height = frame.height;
    m_Center = Vector2f(frame.x + frame.width * 0.5F, frame.y + frame.height * 0.5F);
}

Rectf ViewRecord::ConvertRectFromView(const Rectf& rect, const ViewRecord* ancestor) const
{
    // The chain from just below the ancestor down to this view.
    std::vector<const ViewRecord*> chain;
    for (const ViewRecord* view = this; view != nullptr && view != ancestor; view = view->m_Superview)
    {
        if (view->m_Superview == nullptr && ancestor == nullptr)
            break; // the topmost view is the window itself
        chain.push_back(view);
    }
    // The chain is empty when this view is itself the ancestor or the topmost view; a chain that
    // ends elsewhere means the ancestor is not above this view.
    if (chain.empty() || (ancestor != nullptr && chain.back()->m_Superview != ancestor))
        return rect;

    Vector2f corners[4] = {Vector2f(rect.x, rect.y), Vector2f(rect.GetXMax(), rect.y),
                           Vector2f(rect.x, rect.y + rect.height), Vector2f(rect.GetXMax(), rect.y + rect.height)};
    // Gathered upwards, so read backwards. With centre (160, 240), bounds of 480 x 320 at the
    // origin and a quarter turn, the corner (0, 0) has dx -160 and dy -240 and lands at (0, 320).
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const ViewRecord& view = **it;
        // Undo the turn about the centre, then move the centre to the middle
        // of the bounds.
        const float c = std::cos(-view.m_TransformAngle);
        const float s = std::sin(-view.m_TransformAngle);
        for (Vector2f& p : corners)
        {
            const float dx = p.x - view.m_Center.x;
            const float dy = p.y - view.m_Center.y;
            p = Vector2f(dx * c - dy * s + view.m_Bounds.x + view.m_Bounds.width * 0.5F,
                         dx * s + dy * c + view.m_Bounds.y + view.m_Bounds.height * 0.5F);
        }
    }
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector2f& p : corners)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Turns by quarter turns leave rounding noise in the last bits.
    auto snap = [](float v) { return std::fabs(v - std::round(v)) < 1e-3F ? std::round(v) : v; };
    // The size is taken from the snapped edges, so whole edges also give a whole width and height.
    return Rectf(snap(minX), snap(minY), snap(maxX) - snap(minX), snap(maxY) - snap(minY));
}

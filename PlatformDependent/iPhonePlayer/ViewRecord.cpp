#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

#include <algorithm>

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

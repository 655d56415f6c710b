/*
 * Starts the layer at the size of the view's frame.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"

GlesView::GlesView(const Rectf& frame) : ViewRecord(frame)
{
    m_Layer.boundsWidth = frame.width;
    m_Layer.boundsHeight = frame.height;
}

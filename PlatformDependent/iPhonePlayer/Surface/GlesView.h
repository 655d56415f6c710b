#pragma once

#include "PlatformDependent/iPhonePlayer/Surface/GlesLayer.h"
#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

// The OpenGL ES view: a view whose layer backs the main surface. It takes
// several touches at once and takes them alone.
class GlesView : public ViewRecord
{
public:
    explicit GlesView(const Rectf& frame);

    GlesLayer& GetLayer() { return m_Layer; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }

private:
    GlesLayer m_Layer;
    bool m_MultipleTouch = true;
    bool m_ExclusiveTouch = true;
};

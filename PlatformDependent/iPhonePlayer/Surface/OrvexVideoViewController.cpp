/*
 * Answers the autorotation questions through the functions shared with the main controller and
 * carries a movie's rotation over in two steps: the will-rotate callback converts and keeps the
 * target, the did-rotate callback hands it on.
 */
#include "PlatformDependent/iPhonePlayer/Surface/OrvexVideoViewController.h"

#include "PlatformDependent/iPhonePlayer/GestureRecognizerRecord.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

bool OrvexVideoViewController::ShouldAutorotateToInterfaceOrientation(int interfaceOrientation) const
{
    return AutorotationAllows(interfaceOrientation);
}

bool OrvexVideoViewController::ShouldAutorotate() const
{
    return AutorotationEnabled();
}

int OrvexVideoViewController::SupportedInterfaceOrientations() const
{
    return AutorotationSupportedMask();
}

void OrvexVideoViewController::WillRotateToInterfaceOrientation(int interfaceOrientation, double)
{
    m_Orientation = InterfaceToScreenOrientation(interfaceOrientation, nullptr);
}

void OrvexVideoViewController::DidRotateFromInterfaceOrientation(int)
{
    // Relies on the will-rotate callback having run first; before that the stored value is still
    // the initial 0.
    SetPendingOrientation(m_Orientation);
}

void OrvexVideoViewController::TouchesBegan(const PlatformTouchSet& touches)
{
    // Null touches and recognizers are skipped, and nothing in this class switches a recognizer
    // back on.
    for (const PlatformTouch* touch : touches)
    {
        if (touch == nullptr)
            continue;
        for (GestureRecognizerRecord* recognizer : touch->gestureRecognizers)
        {
            if (recognizer != nullptr && recognizer->enabled && recognizer->className == "UIPinchGestureRecognizer")
                recognizer->enabled = false;
        }
    }
}

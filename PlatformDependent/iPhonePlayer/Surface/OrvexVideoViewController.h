#pragma once

// The full-screen movie's controller: the main controller's autorotation
// answers, and a rotation it makes becomes the pending orientation that the
// next frame applies to the main view, so the main view turns with the movie.
// A touch switches off the pinch recognizers so the movie cannot be pinched.

#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"

class OrvexVideoViewController
{
public:
    virtual ~OrvexVideoViewController() = default;

    bool ShouldAutorotateToInterfaceOrientation(int interfaceOrientation) const;
    bool ShouldAutorotate() const;
    int SupportedInterfaceOrientations() const;

    // Stores the engine orientation of the target.
    void WillRotateToInterfaceOrientation(int interfaceOrientation, double duration);
    // Makes the stored orientation the pending one.
    void DidRotateFromInterfaceOrientation(int previousInterfaceOrientation);
    // Switches off every enabled recognizer of exactly the pinch class.
    void TouchesBegan(const PlatformTouchSet& touches);

    int GetRotatingToOrientation() const { return m_Orientation; }

private:
    int m_Orientation = 0;
};

class OrvexVideoViewController_preIOS6 : public OrvexVideoViewController
{
};

class OrvexVideoViewController_IOS6 : public OrvexVideoViewController
{
};

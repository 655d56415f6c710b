/*
 * Checks that the video view controllers answer rotation questions as the main controllers do,
 * hand a finished rotation on to the main view, and switch off pinch recognizers when touches
 * begin. The host's orientation hooks read two globals, so a test changes the settings by
 * assigning to them. A rotation takes three steps: the "will" call notes the target, the "did"
 * call makes it pending, and UpdateOrientation applies it.
 */
#include "PlatformDependent/iPhonePlayer/GestureRecognizerRecord.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexVideoViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

#include <gtest/gtest.h>

namespace
{
int gVideoRequestedOrientation = 0;
// A mask of orientation bits 1, 2, 4 and 8: 15 allows all four, 0 none.
int gVideoAllowedOrientations = 0;

class VideoViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gVideoRequestedOrientation = 0;
        gVideoAllowedOrientations = 0;
        SetMainScreen(MainScreen());
        SurfaceHost& host = GetSurfaceHost();
        host = SurfaceHost();
        // Reads the global at each call, so a value assigned after SetUp still takes effect.
        host.getRequestedOrientation = [] { return gVideoRequestedOrientation; };
        host.isOrientationAllowed = [](int bit) { return (gVideoAllowedOrientations & bit) != 0; };
        host.playerLoopStep = [] {};
    }
    void TearDown() override
    {
        // Runs while the test's hooks are still installed, and also after tests that created no
        // window.
        DestroyWindowAndContext();
        GetSurfaceHost() = SurfaceHost();
    }
};

TEST_F(VideoViewControllerTest, GivesTheMainControllersAutorotationAnswers)
{
    const struct
    {
        int requested;
        int allowed;
    } cases[] = {{5, 1 | 2}, {5, 4 | 8}, {5, 0}, {3, 15}, {1, 15}, {0, 0}};
    // The expected answers come from the main controllers instead of fixed values, so this proves
    // agreement, not that a given answer is right.
    OrvexViewController_preIOS6 mainOld;
    OrvexViewController_IOS6 main6;
    OrvexVideoViewController video;
    OrvexVideoViewController_preIOS6 videoOld;
    OrvexVideoViewController_IOS6 video6;
    for (const auto& c : cases)
    {
        gVideoRequestedOrientation = c.requested;
        gVideoAllowedOrientations = c.allowed;
        // The casts give the three pointers one type, without which the braced list could not be
        // looped over.
        for (const OrvexVideoViewController* controller : {static_cast<const OrvexVideoViewController*>(&video),
                                                           static_cast<const OrvexVideoViewController*>(&videoOld),
                                                           static_cast<const OrvexVideoViewController*>(&video6)})
        {
            // UIKit's four interface orientations are 1 to 4; 0 and 5 try the values on either
            // side.
            for (int orientation = 0; orientation <= 5; ++orientation)
            {
                EXPECT_EQ(controller->ShouldAutorotateToInterfaceOrientation(orientation),
                          mainOld.ShouldAutorotateToInterfaceOrientation(orientation))
                    << c.requested << " " << orientation;
            }
            EXPECT_EQ(controller->ShouldAutorotate(), main6.ShouldAutorotate());
            EXPECT_EQ(controller->SupportedInterfaceOrientations(), main6.SupportedInterfaceOrientations());
        }
    }
}

TEST_F(VideoViewControllerTest, DidRotateTurnsTheMainViewAtTheNextUpdate)
{
    int width = 0;
    int height = 0;
    int api = 0;
    ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
    gVideoRequestedOrientation = 5;
    gVideoAllowedOrientations = 15;
    OrvexVideoViewController_IOS6 video;
    video.WillRotateToInterfaceOrientation(4, 0.3);
    EXPECT_EQ(video.GetRotatingToOrientation(), 4);
    // Nothing is pending while the rotation is still under way.
    EXPECT_EQ(GetPendingOrientation(), 0);
    // The argument is the orientation being left. The new one, 4, was kept from the "will" call.
    video.DidRotateFromInterfaceOrientation(1);
    EXPECT_EQ(GetPendingOrientation(), 4);
    UpdateOrientation();
    EXPECT_EQ(GetCurrentOrientation(), 4);
    // The portrait view's 320 x 480 with its sides exchanged.
    EXPECT_EQ(GetMainView()->GetBounds(), Rectf(0, 0, 480, 320));
}

TEST_F(VideoViewControllerTest, TouchesSwitchOffOnlyExactPinchRecognizers)
{
    GestureRecognizerRecord pinch{"UIPinchGestureRecognizer", true};
    GestureRecognizerRecord otherPinch{"UIPinchGestureRecognizer", true};
    GestureRecognizerRecord derived{"MyPinchGestureRecognizer", true};
    GestureRecognizerRecord tap{"UITapGestureRecognizer", true};
    PlatformTouch first;
    first.gestureRecognizers = {&pinch, &tap};
    PlatformTouch second;
    // The exact match comes second here and first in the other touch, so the search has to go
    // through each touch's whole list. The derived name differs and must stay enabled.
    second.gestureRecognizers = {&derived, &otherPinch};
    OrvexVideoViewController video;
    video.TouchesBegan(PlatformTouchSet{&first, &second});
    EXPECT_FALSE(pinch.enabled);
    EXPECT_FALSE(otherPinch.enabled);
    EXPECT_TRUE(derived.enabled);
    EXPECT_TRUE(tap.enabled);
}
} // namespace

/*
 * Checks that view, surface and status bar follow the requested or the device's orientation, and
 * that orientation settings are parsed and turned into launch image names. The fixture's host
 * answers from gRequested and gAllowed. UpdateOrientation or InjectDeviceRotation acts on those
 * answers, turns the view, rebuilds the surface if its size changes and runs player frames, which
 * gFrames counts. Tests of pure conversions need no window, and TearDown runs after them all the
 * same.
 */
#include "PlatformDependent/iPhonePlayer/BundleOrientationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceState.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
int gRequested = 0;
// A mask with the bits that InterfaceToScreenOrientation reports: 1, 2, 4 and 8 for orientations 1
// to 4.
int gAllowed = 0;
int gFrames = 0;

class OrientationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRequested = 0;
        gAllowed = 0;
        gFrames = 0;
        SetMainScreen(MainScreen());
        SetBundleOrientationInfo(BundleOrientationInfo());
        SurfaceHost& host = GetSurfaceHost();
        host = SurfaceHost();
        host.getRequestedOrientation = [] { return gRequested; };
        host.isOrientationAllowed = [](int bit) { return (gAllowed & bit) != 0; };
        host.playerLoopStep = [] { ++gFrames; };
        host.isVersion60 = [] { return true; };
    }
    void TearDown() override
    {
        DestroyWindowAndContext();
        GetSurfaceHost() = SurfaceHost();
    }
};
} // namespace

TEST_F(OrientationTest, FixedLandscapeTurnsRebuildsAndPresentsOneFrame)
{
    int width = 0;
    int height = 0;
    int api = 0;
    ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
    gRequested = 3;
    UpdateOrientation();
    // A quarter turn, pi / 2. The bounds swap from 320 x 480 to 480 x 320 points, and at two
    // pixels to the point the surface becomes 960 x 640.
    EXPECT_FLOAT_EQ(GetMainView()->GetTransformAngle(), 1.5707964F);
    EXPECT_EQ(GetMainView()->GetBounds(), Rectf(0, 0, 480, 320));
    EXPECT_EQ(GetDeviceState().statusBarOrientation, 3);
    EXPECT_EQ(GetMainSurface().width, 960.0F);
    EXPECT_EQ(GetMainSurface().height, 640.0F);
    // A turn that rebuilds the surface runs the player loop twice.
    EXPECT_EQ(gFrames, 2);
    EXPECT_EQ(GetCurrentOrientation(), 3);

    // 3 to 4 keeps the surface.
    const uint32_t renderbuffer = GetMainSurface().renderbuffer;
    gRequested = 4;
    UpdateOrientation();
    // Both landscape orientations have the same size, so only the view turns: the renderbuffer
    // stays and no further frame runs.
    EXPECT_EQ(GetMainSurface().renderbuffer, renderbuffer);
    EXPECT_EQ(gFrames, 2);
}

TEST_F(OrientationTest, UnknownOrientationTurnsAsPortrait)
{
    // There is no window in this test, so applying an orientation has to work without a view. Both
    // 0 and the out-of-range 7 are treated as portrait.
    ApplyInterfaceOrientation(0);
    EXPECT_EQ(GetOrientationTransform(0), 0.0F);
    EXPECT_EQ(GetOrientationBounds(7), Rectf(0, 0, 320, 480));
    EXPECT_EQ(GetDeviceState().statusBarOrientation, 1);
}

TEST_F(OrientationTest, ConversionAndAutorotationAnswers)
{
    struct Case
    {
        int in;
        int out;
        int bit;
    };
    // The bit is 1 << (out - 1), so 4 gives 8. Values outside 1 to 4 become 1 with bit 1.
    for (const Case& entry : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 4}, Case{4, 4, 8}, Case{5, 1, 1}})
    {
        int bit = 0;
        EXPECT_EQ(InterfaceToScreenOrientation(entry.in, &bit), entry.out) << entry.in;
        EXPECT_EQ(bit, entry.bit) << entry.in;
    }
    OrvexViewController_IOS6 controller;
    gRequested = 5;
    gAllowed = 1 | 2;
    EXPECT_TRUE(controller.ShouldAutorotate());
    // UIKit's mask uses 1 << orientation, one place higher than the host's bits: orientations 1
    // and 2 give 2 + 4 = 6, where gAllowed is 3.
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 6);
    OrvexViewController_preIOS6 old;
    // The older controller is asked about one orientation at a time: 2 has bit 2, which is in the
    // mask 3, while 3 has bit 4, which is not.
    EXPECT_TRUE(old.ShouldAutorotateToInterfaceOrientation(2));
    EXPECT_FALSE(old.ShouldAutorotateToInterfaceOrientation(3));
}

TEST_F(OrientationTest, LaunchImageNames)
{
    MainScreen tall;
    tall.height = 568.0F;
    SetMainScreen(tall);
    // The height of 568 points adds the -568h part and the default scale adds @2x.
    EXPECT_EQ(GetLaunchImageName(1), "Default-568h@2x");
    MainScreen pad;
    pad.width = 768.0F;
    pad.height = 1024.0F;
    pad.idiom = 1;
    SetMainScreen(pad);
    BundleOrientationInfo info;
    info.supportedOrientations = {"UIInterfaceOrientationLandscapeLeft"};
    SetBundleOrientationInfo(info);
    EXPECT_EQ(GetLaunchImageName(3), "Default-Landscape@2x");
    // At scale 1 the @2x suffix goes. The bundle now supports both directions, and orientation 1
    // gets the portrait image.
    pad.scale = 1.0F;
    SetMainScreen(pad);
    info.supportedOrientations = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"};
    SetBundleOrientationInfo(info);
    EXPECT_EQ(GetLaunchImageName(1), "Default-Portrait");
}

TEST_F(OrientationTest, NegativeIndicatorSettingMakesNoIndicator)
{
    // Set before the window is made, since creation is what asks for the style. The null arguments
    // below show that each output of creation may be left out.
    GetSurfaceHost().getActivityIndicatorStyle = [] { return -1; };
    ASSERT_TRUE(CreateWindowAndContext(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetActivityIndicator(), nullptr);
}

TEST(BundleOrientationInfoTest, ReaderTakesWellFormedFilesAndRefusesTheRest)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // The refused texts lack the equals sign, name an unknown orientation, use an unknown key, end
    // in a comma with nothing after it, and give the same key twice.
    const Case cases[] = {
        {"UIInterfaceOrientation = UIInterfaceOrientationLandscapeLeft\n", true},
        {"# comment\n\nUISupportedInterfaceOrientations = UIInterfaceOrientationPortrait, "
         "UIInterfaceOrientationLandscapeRight\n",
         true},
        {"UIInterfaceOrientation UIInterfaceOrientationPortrait\n", false},
        {"UIInterfaceOrientation = Sideways\n", false},
        {"Other = UIInterfaceOrientationPortrait\n", false},
        {"UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait,\n", false},
        {"UIInterfaceOrientation = UIInterfaceOrientationPortrait\nUIInterfaceOrientation = "
         "UIInterfaceOrientationPortrait\n",
         false},
    };
    for (const Case& entry : cases)
    {
        BundleOrientationInfo info;
        std::string error;
        EXPECT_EQ(ParseBundleOrientationInfo(entry.text, std::strlen(entry.text), info, error), entry.ok) << entry.text;
        if (!entry.ok)
        {
            EXPECT_NE(error.find("of the orientation file"), std::string::npos) << error;
            // Holds for the repeated key too, whose first line is good by itself: a refused file
            // leaves no half-read value behind.
            EXPECT_TRUE(info.interfaceOrientation.empty());
        }
    }
}

TEST_F(OrientationTest, InjectedDeviceTurnRunsTheRotationCallbacksAroundTheRebuild)
{
    gRequested = 5;
    // Allows orientations 1 and 3. Orientation 2 has bit 2, so its turn is refused below.
    gAllowed = 1 | 4;
    ASSERT_TRUE(CreateWindowAndContext(nullptr, nullptr, nullptr, nullptr));
    RemoveLaunchImage();
    GetSurfaceHost().isRunLoopReady = [] { return true; };
    // Starts as true, so the check below also fails if no frame runs to overwrite it.
    static bool animationsInFrames = true;
    GetSurfaceHost().playerLoopStep = []
    {
        ++gFrames;
        animationsInFrames = GetDeviceState().animationsEnabled;
    };
    std::vector<std::string> posted;
    NotificationCenter& center = NotificationCenter::Default();
    const int will = center.AddObserver(kOrvexViewWillRotate,
                                        [&posted](const std::string& name, const void*) { posted.push_back(name); });
    const int did = center.AddObserver(kOrvexViewDidRotate,
                                       [&posted](const std::string& name, const void*) { posted.push_back(name); });
    OrvexViewController& controller = *GetMainViewController();
    // Upside down is not allowed: nothing turns.
    EXPECT_FALSE(InjectDeviceRotation(controller, 2));
    EXPECT_TRUE(InjectDeviceRotation(controller, 3));
    EXPECT_EQ(GetCurrentOrientation(), 3);
    EXPECT_EQ(GetMainSurface().width, 960.0F);
    EXPECT_EQ(gFrames, 2);
    EXPECT_TRUE(GetDeviceState().animationsEnabled);
    // "useOSAutorotation" off: animations are off while the turned frames run.
    EXPECT_FALSE(animationsInFrames);
    EXPECT_EQ(posted, (std::vector<std::string>{"kOrvexViewWillRotate", "kOrvexViewDidRotate"}));
    // The observers hold a reference to the local vector, so they have to be removed before it
    // goes out of scope.
    center.RemoveObserver(will);
    center.RemoveObserver(did);
}

TEST_F(OrientationTest, RefreshRequestLetsTheSystemFollowTheDevice)
{
    gRequested = 5;
    gAllowed = 1 | 8;
    GetSurfaceHost().isVersion50 = [] { return true; };
    static bool refresh = false;
    // Reading the request also clears it, so one request leads to one re-check only.
    GetSurfaceHost().consumeOrientationRefreshRequest = []
    {
        const bool was = refresh;
        refresh = false;
        return was;
    };
    ASSERT_TRUE(CreateWindowAndContext(nullptr, nullptr, nullptr, nullptr));
    // Turning the device is not enough by itself: the first update leaves orientation 1, and only
    // the one after the refresh request takes up 4, which bit 8 allows.
    GetDeviceState().deviceOrientation = 4;
    UpdateOrientation();
    EXPECT_EQ(GetCurrentOrientation(), 1) << "no refresh asked: the system does not re-check";
    refresh = true;
    UpdateOrientation();
    EXPECT_EQ(GetCurrentOrientation(), 4);
    EXPECT_EQ(GetMainView()->GetBounds(), Rectf(0, 0, 480, 320));
    EXPECT_EQ(GetMainSurface().width, 960.0F);
    // Device state is process-wide and SetUp does not reset it, so the turned device is undone
    // here.
    GetDeviceState() = DeviceState();
}

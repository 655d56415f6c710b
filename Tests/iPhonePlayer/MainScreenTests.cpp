/*
 * Runs ChooseMainScreenScale over a table of desktops and requested values and checks the scale it
 * returns, 1 or 2. With no request, or an empty one, the scale is 2 only when the desktop holds
 * the phone lying on its side at twice its points: 960 x 640 for 480 x 320. A request of 1 or 2
 * goes before the desktop, and without a window the scale is 1 whatever is asked.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"

#include <gtest/gtest.h>

TEST(MainScreenTest, ScaleIsChosenByTheDesktopUnlessAskedAndIsOneWithoutAWindow)
{
    struct Case
    {
        const char* name;
        bool windowed;
        int desktopWidth;
        int desktopHeight;
        const char* requested;
        float scale;
    };
    const Case cases[] = {
        {"desktop holding 960 x 640 exactly", true, 960, 640, nullptr, 2.0F},
        {"large desktop", true, 1280, 800, nullptr, 2.0F},
        {"desktop one pixel too narrow", true, 959, 640, nullptr, 1.0F},
        {"desktop one pixel too low", true, 960, 639, nullptr, 1.0F},
        {"small desktop", true, 800, 600, nullptr, 1.0F},
        {"unknown desktop", true, 0, 0, nullptr, 1.0F},
        {"asked for 1 on a large desktop", true, 1280, 800, "1", 1.0F},
        {"asked for 2 on a small desktop", true, 800, 600, "2", 2.0F},
        {"value that is no scale", true, 800, 600, "3", 1.0F},
        {"empty value", true, 1280, 800, "", 2.0F},
        {"no window, large desktop", false, 1280, 800, nullptr, 1.0F},
        {"no window, asked for 2", false, 1280, 800, "2", 1.0F},
    };
    // The stand-in's 320 x 480 phone.
    const MainScreen screen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseMainScreenScale(screen, c.windowed, c.desktopWidth, c.desktopHeight, c.requested), c.scale);
    }

    // The screen's bounds decide what the desktop must hold: twice 568 x 320
    // points for the taller phone.
    MainScreen tall;
    tall.height = 568.0F;
    EXPECT_EQ(ChooseMainScreenScale(tall, true, 1280, 800, nullptr), 2.0F);
    // 1024 is short of the 1136 that twice 568 needs, though 768 covers the 640.
    EXPECT_EQ(ChooseMainScreenScale(tall, true, 1024, 768, nullptr), 1.0F);
}

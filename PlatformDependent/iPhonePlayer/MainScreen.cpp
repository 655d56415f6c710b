/*
 * Keeps one process-wide screen description, replaced as a whole by its setter, and works out a
 * scale from values passed in, without touching that description.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"

#include <algorithm>
#include <cstring>

const char* const kScreenScaleVariable = "ORVEX_SCREEN_SCALE";

namespace
{
MainScreen gMainScreen;
}

const MainScreen& GetMainScreen()
{
    return gMainScreen;
}

void SetMainScreen(const MainScreen& screen)
{
    gMainScreen = screen;
}

float ChooseMainScreenScale(const MainScreen& screen, bool windowed, int desktopWidth, int desktopHeight,
                            const char* requested)
{
    if (!windowed)
        return 1.0F;
    if (requested != nullptr && std::strcmp(requested, "1") == 0)
        return 1.0F;
    if (requested != nullptr && std::strcmp(requested, "2") == 0)
        return 2.0F;
    // Sorting the sides makes portrait and landscape bounds equal: 320 x 480 needs a desktop of at
    // least 960 x 640, and an exact fit counts.
    const float longSide = std::max(screen.width, screen.height);
    const float shortSide = std::min(screen.width, screen.height);
    const bool holdsDouble = float(desktopWidth) >= 2.0F * longSide && float(desktopHeight) >= 2.0F * shortSide;
    return holdsDouble ? 2.0F : 1.0F;
}

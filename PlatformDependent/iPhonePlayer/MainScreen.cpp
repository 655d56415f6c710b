#include "PlatformDependent/iPhonePlayer/MainScreen.h"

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

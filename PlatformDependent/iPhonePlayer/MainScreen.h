#pragma once

// The main screen stand-in: its bounds in points, its scale, and whether the
// device is a phone or a pad. A 320 x 480 phone at scale 2 unless a test
// injects another; the desktop player sets the scale its run chooses
// (ChooseMainScreenScale).
struct MainScreen
{
    float width = 320.0F;
    float height = 480.0F;
    float scale = 2.0F;
    // Whether the screen answers its scale (every supported system does).
    bool answersScale = true;
    // The user-interface idiom: 0 phone, 1 pad.
    int idiom = 0;

    bool IsPad() const { return idiom != 0; }
};

const MainScreen& GetMainScreen();
void SetMainScreen(const MainScreen& screen);

// The environment variable that chooses the desktop player's screen scale.
extern const char* const kScreenScaleVariable;

// The scale the desktop player's main screen answers. A run without a window
// answers 1. With a window: requested ("1" or "2", from the variable; null or
// anything else is not a choice) wins; otherwise 2 where a desktop of
// desktopWidth x desktopHeight pixels holds the screen's bounds doubled and
// turned landscape (the window a landscape game opens), else 1.
float ChooseMainScreenScale(const MainScreen& screen, bool windowed, int desktopWidth, int desktopHeight,
                            const char* requested);

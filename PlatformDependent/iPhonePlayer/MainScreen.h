#pragma once

// The main screen stand-in: its bounds in points, its scale, and whether the
// device is a phone or a pad. A 320 x 480 phone at scale 2 unless a test or
// the player's options inject another.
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

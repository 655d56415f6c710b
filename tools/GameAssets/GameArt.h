#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The data description of "gameart.assets": the textures, the sprite
// material, the pixel font's BitmapFont and the ShapeSet shape sets, at the
// local IDs README.md lists (scenes and prefabs refer to them by those IDs,
// so they never move).
class GameArt
{
public:
    // Local IDs.
    static const int kWhiteTexture = 10;
    static const int kSoftDotTexture = 11;
    static const int kAimDashTexture = 12;
    static const int kPanelTexture = 13;
    static const int kButtonTexture = 14;
    static const int kPressedButtonTexture = 15;
    static const int kAtlasTexture = 16;
    static const int kSpriteMaterial = 20;
    // A hierarchy's GameObject; its Transform and component follow it.
    static const int kFontObject = 30;
    static const int kFirstShapeSetObject = 100;
    static const int kShapeSetIDStep = 10;

    // The description as a JSON document.
    static nlohmann::json Description();
    // The description's text: one object a line, so that the same art gives
    // the same bytes.
    static std::string DescriptionText();
};

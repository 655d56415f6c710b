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
    static constexpr int kWhiteTexture = 10;
    static constexpr int kSoftDotTexture = 11;
    static constexpr int kAimDashTexture = 12;
    static constexpr int kPanelTexture = 13;
    static constexpr int kButtonTexture = 14;
    static constexpr int kPressedButtonTexture = 15;
    static constexpr int kAtlasTexture = 16;
    static constexpr int kTwinkleSheetTexture = 17;
    static constexpr int kRipplesTexture = 18;
    static constexpr int kSpriteMaterial = 20;
    static constexpr int kTwinkleSheetMaterial = 21;
    static constexpr int kRipplesMaterial = 22;
    // A hierarchy's GameObject; its Transform and component follow it.
    static constexpr int kFontObject = 30;
    static constexpr int kFirstShapeSetObject = 100;
    static constexpr int kShapeSetIDStep = 10;

    // The description as a JSON document.
    static nlohmann::json Description();
    // The description's text: one object a line, so that the same art gives
    // the same bytes.
    static std::string DescriptionText();
};

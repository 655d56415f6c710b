#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/ScriptingTypes.h"

class GUIStyle;

// The argument records the GUI's drawing calls pass by reference, laid out
// as the engine assembly declares them. References are object pointers of
// the platform's width (8 bytes here), so each record is larger than its
// count of 4-byte words suggests; the start-up layout check holds the
// assembly to these offsets.

// Graphics.DrawTexture (managed TextureDrawArgs).
struct TextureDrawArgs
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int leftBorder;
    int rightBorder;
    int topBorder;
    int bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};

// GUIStyle.Internal_Draw (managed GUIStyleDrawArgs).
struct GUIStyleDrawArgs
{
    MonoObject* image;
    GUIStyle* style;
    Rectf position;
};

// GUIStyle.Internal_DrawWithTextSelection (managed GUIStyleSelectionDrawArgs).
struct GUIStyleSelectionDrawArgs
{
    GUIStyle* style;
    MonoObject* image;
    Rectf position;
    int firstPos;
    int lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
};

static_assert(sizeof(void*) != 8 || sizeof(TextureDrawArgs) == 72);
static_assert(sizeof(void*) != 8 || sizeof(GUIStyleDrawArgs) == 32);
static_assert(sizeof(void*) != 8 || sizeof(GUIStyleSelectionDrawArgs) == 72);

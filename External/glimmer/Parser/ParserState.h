#pragma once

#include "External/glimmer/Library/ShaderValues.h"
#include "Runtime/GfxDevice/ChannelBinding.h"

#include <map>
#include <string>

namespace Glimmer
{
// Tag id to tag id (InternTag).
typedef std::map<int, int> ParserTagMap;

// The render state written in a shader text: one record per open Category,
// SubShader, Pass, Material or Fog block, each starting as a copy of the
// record around it. A default-constructed record is the root record of a
// parse (it interns the four fog property names). Copies copy every field,
// the name and the tags included.
struct ParserState
{
    ParserState();

    // Upper-cased pass name.
    std::string name;
    // Comparisons 1 Never .. 8 Always, 0 off.
    int zTest = 4;
    int alphaTest = 0;
    FloatVal alphaRef;
    FloatVal shininess;
    // 0 off, 1 front, 2 back.
    int cull = 2;
    bool zWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    // Blend factors 0 to 10 (Zero, One, DstColor ... OneMinusSrcAlpha).
    int srcBlend = 1;
    int dstBlend = 0;
    int srcBlendAlpha = 1;
    int dstBlendAlpha = 0;
    // 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max.
    int blendOp = 0;
    int blendOpAlpha = 0;
    // R 8, G 4, B 2, A 1.
    int colorMask = 15;
    VectorVal color;
    VectorVal diffuse;
    VectorVal ambient;
    VectorVal specular;
    VectorVal emission;
    bool separateSpecular = false;
    FloatVal fogStart;
    FloatVal fogEnd;
    FloatVal fogDensity;
    VectorVal fogColor;
    // -1 global, 0 off, 1 linear, 2 exp, 3 exp2.
    int fogMode = -1;
    float offsetFactor = 0.0F;
    float offsetUnits = 0.0F;
    // 0 none, 1 emission, 2 ambient and diffuse.
    int colorMaterial = 0;
    // Target index = the CHANNEL token value (1 to 28); bits are only set.
    ChannelBinding channels;
    ParserTagMap tags;
    int lod = 0;
};
} // namespace Glimmer

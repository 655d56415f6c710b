#pragma once

#include "External/glimmer/Library/ShaderState.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <string>
#include <vector>

namespace Glimmer
{
class PropertySheet;

// Light modes of a pass ("LIGHTMODE" tag values), in table order.
enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrepassBase = 6,
    kLightModePrepassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeCount = 10,
};
// "ALWAYS", "VERTEX", ... "SHADOWCOLLECTOR"; null outside the table.
const char* GetLightModeName(int mode);

// One pass of a subshader: its render state, channel binding, fixed-function
// texture stages and tags. Passes are shared between subshaders (fallback
// copies, UsePass) under a plain reference count: main thread only.
class Pass
{
public:
    enum Kind
    {
        kKindNormal = 0,
        kKindGrab = 2,
    };

    // Reference count 1.
    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    // The last release frees the stages, deletes the combiners through the
    // device and releases the programs.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Decodes the "LIGHTMODE" tag (without one: "VERTEX" when lighting is on,
    // else "ALWAYS"; an unknown value is logged and reads "ALWAYS") and sets
    // the light-mode word: mode << 16, bit 0 when "REQUIREOPTIONS" names
    // "SOFTVEGETATION". Returns the mode.
    int InitLightMode();
    // A grab pass: render textures are available. Otherwise the state must be
    // supported and the device must make combiners of the stages (made once;
    // a failure is kept).
    bool CanApply(const PropertySheet* sheet);
    // Completes the binding (the fixed-function rules without BindChannels,
    // the per-stage expansion with it) and returns the channels the pass
    // reads.
    UInt32 CalculateChannels(const PropertySheet* sheet);
    // Sets the pass up on the device. The binding to draw with, or null when
    // nothing is to be drawn (a grab pass).
    const ChannelBinding* ApplyPass(const PropertySheet* sheet);

    // The value id of a tag, or -1.
    int GetTag(int name) const;
    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    int GetKind() const { return m_Kind; }
    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    ChannelBinding& GetChannels() { return m_Channels; }
    const ChannelBinding& GetChannels() const { return m_Channels; }
    UInt32 GetProgramChannels() const { return m_ProgramChannels; }
    void AddProgramChannels(UInt32 channels) { m_ProgramChannels |= channels; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    std::vector<TextureBinding>& GetStages() { return m_Stages; }
    const std::vector<TextureBinding>& GetStages() const { return m_Stages; }
    TextureCombinersHandle GetCombiners() const { return m_Combiners; }
    bool HasTriedCombiners() const { return m_CombinersTried; }
    int GetLightModeWord() const { return m_LightModeWord; }
    int GetLightMode() const { return m_LightModeWord >> 16; }
    int GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(int name) { m_GrabTextureName = name; }

private:
    ~Pass();
    // The default binding of a pass without BindChannels.
    void BindFixedFunction(const PropertySheet* sheet);

    int m_Kind;
    ShaderState m_State;
    ChannelBinding m_Channels;
    UInt32 m_ProgramChannels = 0;
    std::string m_Name;
    std::vector<TextureBinding> m_Stages;
    TextureCombinersHandle m_Combiners;
    bool m_CombinersTried = false;
    int m_RefCount = 1;
    int m_LightModeWord = 0;
    TagMap m_Tags;
    // -1: the default "_GrabTexture".
    int m_GrabTextureName = -1;
};

} // namespace Glimmer

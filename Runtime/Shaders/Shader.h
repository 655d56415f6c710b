#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

class ChannelBinding;
namespace Glimmer
{
class IntShader;
class Pass;
class PropertySheet;
} // namespace Glimmer
namespace Orvex
{
class Material;
}

// The shader asset: a text asset whose text is Glimmer source, parsed into
// the runtime shader it owns. When the text cannot be parsed or nothing in it
// runs on the device, the shader draws with the process-wide error shader
// (flat magenta). Also keeps its shadow passes, the materials that use it,
// and reports its fallback and dependency shaders as references. Main
// thread only, except AfterLoadThreaded.
class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, kClassIDShader, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef List<ListNode<Orvex::Material>> UserList;

    // Runtime shader = the error shader. The first construction in the
    // process starts the shader library and builds the error shader. Unless
    // made by the loading thread, PostLoad runs at once.
    Shader(MemLabel label, ObjectCreationMode mode);
    // Destroys the runtime shader (not the error shader); a shader not loaded
    // from a file leaves the script mapper; the users list is unlinked.
    ~Shader() override;

    // TextAsset's after-load, then Parse of the text and PostLoad.
    void AfterLoad(AfterLoadMode mode) override;
    // On the loading thread: a shader still on the error shader is marked for
    // a parse on the main thread (at AfterLoad, or on demand).
    void AfterLoadThreaded() override;
    // The shader name the source declares.
    const char* GetName() const override;

    // Stores the text, parses it and post-loads; false when the shader ended
    // on the error shader.
    bool SetScript(const std::string& text) override;
    std::string GetDeclaredName() const override;

    // Replaces the runtime shader with one parsed from text; the error shader
    // (with "Unsupported: <name>" on the console) when nothing can run. No
    // device installed: nothing is parsed and the shader stays marked.
    void Parse(const char* text, size_t length);
    // The runtime shader's PostLoad, then the shadow passes.
    void PostLoad();
    // The first pass, over all subshaders in order, whose "LIGHTMODE" is the
    // name of mode; null when none.
    Glimmer::Pass* FindPassWithLightMode(int mode) const;
    // False exactly when the shader draws with the error shader.
    bool IsSupported() const;
    // A new copy of the default properties (the caller's reference).
    Glimmer::PropertySheet* MakeProperties() const;
    // Sets up that pass on the device; the binding to draw with, or null.
    const ChannelBinding* ApplyPass(int subShaderIndex, int passIndex, const Glimmer::PropertySheet* sheet);
    // The first subshader whose tag name has that value; -1 when none.
    int FindSubShaderWithTagValue(int tagName, int tagValue) const;

    // Null while a parse is pending.
    Glimmer::IntShader* GetShader() const { return m_Shader; }
    Glimmer::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Glimmer::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    const std::string& GetShaderName() const { return m_ShaderName; }
    UserList& GetUsers() { return m_Users; }
    bool NeedsParsing() const { return m_NeedsParsing != 0; }

    // The default shader object (hide flags 13, on the error shader), made on
    // the first call.
    static Shader* GetDefault();
    // After the device remade its resources: every shader not on the error
    // shader drops its runtime shader; then every shader but the default one
    // is parsed again.
    static void ReloadAllShaders();
    // Shutdown: destroys the error shader, then the shader library's state.
    static void Cleanup();
    // Null before the first construction with a device installed.
    static Glimmer::IntShader* GetErrorShader();
    // The built-in text of the error shader.
    static const char* GetErrorShaderText();

    static void RegisterClass();

private:
    void ResetRuntimeShader();

    Glimmer::IntShader* m_Shader = nullptr;
    Glimmer::Pass* m_ShadowCasterPass = nullptr;
    Glimmer::Pass* m_ShadowCollectorPass = nullptr;
    UserList m_Users;
    std::string m_ShaderName;
    UInt8 m_NeedsParsing = 0;
};

// The fallback and dependency shaders as references, reported to the
// reference-collecting transfer only and never written back.
void TransferShaderDependencies(const Shader& shader, PPtrRemapTransfer& transfer);

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        TransferShaderDependencies(*this, transfer);
}

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const char kShaderText[] = "Shader \"Threaded\" { SubShader { Pass { Color (1,1,1,1) } } }";
const int kShaderCount = 50;

// The loading thread makes shaders (each constructor initialises the shader
// library) while the main thread renders, reading the device hooks that
// library installed at start-up: nothing may write them again. A rewrite,
// even of the same value, is a race ThreadSanitizer reports.
TEST(ShaderLoadingThreadTest, ShadersMadeOnTheLoadingThreadLeaveTheDeviceHooksAlone)
{
    InitializeObjectModelForTests();
    GfxDeviceNull device;
    GfxDevice* previous = SetGfxDevice(&device);
    // Graphics start-up: the hooks, the library and the default shader.
    Glimmer::InitializeGlimmer();
    Shader* fallback = Shader::GetDefault();
    ASSERT_NE(fallback, nullptr);
    const GfxDeviceSeams installed = GetGfxDeviceSeams();
    ShaderParserInterface* parser = GetShaderParserInterface();

    std::vector<Shader*> made;
    std::atomic<bool> loaded{false};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kShaderCount; ++i)
            {
                auto* shader = static_cast<Shader*>(
                    Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
                shader->AssignScript(kShaderText, false);
                shader->AfterLoadThreaded();
                made.push_back(shader);
            }
            loaded.store(true);
        });
    int mismatches = 0;
    int reads = 0;
    while (!loaded.load() || reads == 0)
    {
        const GfxDeviceSeams& hooks = GetGfxDeviceSeams();
        mismatches += hooks.getSheetFloat != installed.getSheetFloat;
        mismatches += hooks.getSheetTexEnv != installed.getSheetTexEnv;
        mismatches += hooks.getGlobalSheet != installed.getGlobalSheet;
        mismatches += hooks.createTexEnv != installed.createTexEnv;
        mismatches += GetShaderParserInterface() != parser;
        mismatches += hooks.getGlobalSheet() != Glimmer::GetGlobalProperties();
        ++reads;
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_EQ(mismatches, 0);
    ASSERT_EQ(made.size(), size_t(kShaderCount));

    // Back on the main thread the shaders parse as any other.
    for (Shader* shader : made)
    {
        EXPECT_TRUE(shader->NeedsParsing());
        shader->AfterLoad(kAfterLoadDefault);
        EXPECT_NE(shader->GetShader(), nullptr);
        DestroySingleObject(shader);
    }
    DestroySingleObject(fallback);
    Shader::Cleanup();
    SetGfxDevice(previous);
}
} // namespace

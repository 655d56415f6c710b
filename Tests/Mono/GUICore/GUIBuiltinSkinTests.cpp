// The engine's built-in GUI skin as the default data holds it, read by the
// player from the default built-in resources (one child process per test).

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/GUICore/GUITestEvents.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
std::vector<std::string> gSkinWarnings;

void CollectSkinWarnings(const char* message, const char*, LogType type)
{
    if (type == kLogTypeWarning || type == kLogTypeError || type == kLogTypeException)
        gSkinWarnings.emplace_back(message);
}

MonoClass* SkinCasesClass()
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "BuiltinSkinCases");
    EXPECT_NE(klass, nullptr);
    return klass;
}

std::string SkinCase(const char* name)
{
    MonoObject* result = CallStaticMethodByName(SkinCasesClass(), name, nullptr);
    return result != nullptr ? MonoStringToUTF8(reinterpret_cast<MonoString*>(result)) : "";
}

// Overwrites the stored bytes of one object of a serialized file with 0xFF,
// as a damaged file holds them.
void DamageStoredObject(const std::string& path, SInt32 localID)
{
    ResourceImage* images[SerializedFile::kResourceImageSlots] = {nullptr, nullptr, nullptr};
    SInt64 start = -1;
    SInt32 size = 0;
    {
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead(path, images, kSerializedFileCacheBlockSize, 2, 0));
        for (const ObjectTableEntry& entry : file.GetObjectTable())
        {
            if (entry.localIdentifierInFile == localID)
            {
                start = entry.byteStart;
                size = entry.byteSize;
            }
        }
    }
    ASSERT_GE(start, 0) << "no object " << localID << " in " << path;
    std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(start);
    const std::string damage(std::size_t(size), '\xFF');
    stream.write(damage.data(), std::streamsize(damage.size()));
    ASSERT_TRUE(stream.good());
}

// The native record behind a managed style.
const ::GUIStyle* NativeStyle(MonoObject* style)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(style), "m_Ptr");
    ::GUIStyle* native = nullptr;
    mono_field_get_value(style, field, &native);
    return native;
}
} // namespace

TEST(GUIBuiltinSkinTest, EveryStyleAndEveryLookupOfTheControlsIsFoundInTheDefaultData)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/GUICore/Data/BuiltinSkin"));
            gSkinWarnings.clear();
            SetLogCallback(&CollectSkinWarnings, false);
            EXPECT_EQ(SkinCase("Names"),
                      "GameSkin Orvex Pixel: box button toggle label window textfield textarea horizontalslider "
                      "horizontalsliderthumb verticalslider verticalsliderthumb horizontalscrollbar "
                      "horizontalscrollbarthumb horizontalscrollbardecrease horizontalscrollbarincrease "
                      "verticalscrollbar verticalscrollbarthumb verticalscrollbardecrease verticalscrollbarincrease "
                      "scrollview");
            // The thumbs are the skin's own styles; the ends of a button bar
            // and the scroll bars' buttons are custom styles.
            EXPECT_EQ(SkinCase("Lookups"),
                      "buttonleft:0x0 buttonmid:0x0 buttonright:0x0 horizontalscrollbarthumb*:0x10 "
                      "horizontalscrollbarleftbutton:10x10 horizontalscrollbarrightbutton:10x10 "
                      "verticalscrollbarthumb*:10x0 verticalscrollbarupbutton:10x10 verticalscrollbardownbutton:10x10");
            SetLogCallback(nullptr, false);
            EXPECT_TRUE(gSkinWarnings.empty()) << gSkinWarnings.front();

            // Every style's native record is filled from the file.
            MonoArray* styles =
                reinterpret_cast<MonoArray*>(CallStaticMethodByName(SkinCasesClass(), "Styles", nullptr));
            ASSERT_NE(styles, nullptr);
            ASSERT_EQ(mono_array_length(styles), 20U);
            std::vector<const ::GUIStyle*> natives;
            for (uintptr_t index = 0; index < 20; ++index)
            {
                const ::GUIStyle* native = NativeStyle(mono_array_get(styles, MonoObject*, index));
                ASSERT_NE(native, nullptr) << index;
                natives.push_back(native);
            }
            const ::GUIStyle& button = *natives[1];
            EXPECT_EQ(button.m_Padding.left, 6);
            EXPECT_EQ(button.m_Border.top, 3);
            EXPECT_EQ(button.m_Alignment, 4);
            EXPECT_NE(button.m_Normal.background.GetInstanceID(), 0);
            EXPECT_NE(button.m_OnNormal.background.GetInstanceID(), 0);
            // The window has backgrounds for its normal and on states.
            const ::GUIStyle& window = *natives[4];
            EXPECT_NE(window.m_Normal.background.GetInstanceID(), 0);
            EXPECT_NE(window.m_OnNormal.background.GetInstanceID(), 0);
            EXPECT_NE(window.m_Normal.background.GetInstanceID(), window.m_OnNormal.background.GetInstanceID());
            // The text area wraps; the slider thumbs have fixed sizes.
            EXPECT_TRUE(natives[6]->m_WordWrap);
            EXPECT_EQ(natives[8]->m_FixedWidth, 12.0F);
            EXPECT_EQ(natives[10]->m_FixedHeight, 12.0F);
        });
}

// Damaged built-in resources: the skin's object cannot be read. The first
// GUI pass logs the load's errors and one warning; a skin of default styles
// stands in, so the controls of every pass run to their end and later passes
// log nothing.
TEST(GUIBuiltinSkinTest, AnUnreadableBuiltinSkinGivesWayToDefaultStylesAfterOneLoad)
{
    RunInFreshProcess(
        []
        {
            const std::string folder = MakeTemporaryFolder("gui-skin") + "/Data";
            std::filesystem::copy(TestsBuildFolder() + "/Mono/GUICore/Data/BuiltinSkin", folder,
                                  std::filesystem::copy_options::recursive);
            // The built-in skin's local ID in the built-in resources.
            DamageStoredObject(folder + "/orvex default resources", 11000);
            ASSERT_TRUE(StartPlayer(folder));
            MonoClass* probe = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "SkinControlsProbe");
            ASSERT_NE(AddScriptBehaviour("SkinControlsProbe", probe), nullptr);
            auto completedPasses = [probe]
            {
                MonoObject* completed = CallStaticMethodByName(probe, "Completed", nullptr);
                return completed != nullptr ? *static_cast<int*>(mono_object_unbox(completed)) : -1;
            };
            gSkinWarnings.clear();
            SetLogCallback(&CollectSkinWarnings, false);
            // Each event, the repaint too, runs a layout pass and its own.
            GetGUIManager().Repaint();
            EXPECT_EQ(completedPasses(), 2);
            ASSERT_FALSE(gSkinWarnings.empty());
            EXPECT_EQ(gSkinWarnings.back(), "The built-in GUI skin GameSkin/GameSkin.guiskin could not be read; the "
                                            "GUI draws with default styles.");
            const std::size_t firstPassEntries = gSkinWarnings.size();
            for (int pass = 0; pass < 3; ++pass)
            {
                DispatchGUIEvent(PointerEvent(InputEvent::kMouseDown, 50.0F, 60.0F));
                DispatchGUIEvent(PointerEvent(InputEvent::kMouseUp, 50.0F, 60.0F));
                GetGUIManager().Repaint();
            }
            EXPECT_EQ(completedPasses(), 2 + 3 * 6);
            // Every style is there under its name and found by it.
            EXPECT_EQ(SkinCase("Names"),
                      " no font: box button toggle label window textfield textarea horizontalslider "
                      "horizontalsliderthumb verticalslider verticalsliderthumb horizontalscrollbar "
                      "horizontalscrollbarthumb horizontalscrollbardecrease horizontalscrollbarincrease "
                      "verticalscrollbar verticalscrollbarthumb verticalscrollbardecrease verticalscrollbarincrease "
                      "scrollview");
            SetLogCallback(nullptr, false);
            EXPECT_EQ(gSkinWarnings.size(), firstPassEntries) << gSkinWarnings.back();
        });
}

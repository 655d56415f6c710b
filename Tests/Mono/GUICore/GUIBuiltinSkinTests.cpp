// The engine's built-in GUI skin as the default data holds it, read by the
// player from the default built-in resources (one child process per test).

#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
std::vector<std::string> gSkinWarnings;

void CollectSkinWarnings(const char* message, const char*, LogType type)
{
    if (type == kLogTypeWarning || type == kLogTypeError)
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

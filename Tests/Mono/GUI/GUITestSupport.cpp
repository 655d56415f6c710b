/*
 * Builds the surroundings in which the GUI dispatch tests run and reads back what the dispatch
 * did. A test body runs in a process of its own, after the player has started and the engine's GUI
 * entry points have been pointed at the test assembly. Behaviours are added under names, their
 * settings go to the managed side under the same names, and their calls come back as one journal
 * string, which CallOrder reduces to a short line.
 */
#include "Tests/Mono/GUI/GUITestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const char kScriptsAssembly[] = "GUIDispatchScripts.dll";

// Holds IDs and not pointers, so a destroyed behaviour is found as null instead of through a
// dangling pointer. A name added again replaces its earlier ID.
std::map<std::string, InstanceID> gAdded;

// Looked up anew at every call, so no class pointer is kept across an assembly reload.
MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly(kScriptsAssembly, "", name);
}

MonoObject* CallScripts(const char* className, const char* methodName, void** arguments = nullptr)
{
    return CallStaticMethodByName(ScriptsClass(className), methodName, arguments);
}

// The stand-in bindings.
void SetDepth(int depth)
{
    GetGUIManager().SetDepth(depth);
}
void SetMouseUsed(MonoBoolean used)
{
    GetGUIManager().SetMouseUsed(used != 0);
}
MonoBoolean CurrentScriptHasKeyboardFocus()
{
    return GetGUIManager().CurrentScriptHasKeyboardFocus() ? 1 : 0;
}
void SetHasKeyboardControl(MonoBoolean hasControl)
{
    GetGUIManager().SetHasKeyboardControl(hasControl != 0);
}
void DestroyNow(MonoObject* behaviour)
{
    if (Object* object = ScriptingObjectGetCachedPtr(behaviour))
        DestroyObjectImmediate(object, false);
}

void PointGUIEntriesAtTestClass()
{
    MonoClass* entries = ScriptsClass("GuiEntries");
    ASSERT_NE(entries, nullptr);
    // The engine assembly's GUIUtility and GUI have no such members yet: the
    // table is filled here as the engine would fill it from there.
    ScriptingClassTable& table = const_cast<ScriptingClassTable&>(GetScriptingClassTable());
    const std::pair<ScriptingClassIndex, const char*> methods[] = {
        {kScriptingSetBeginGUIArguments, "SetBeginGUIArguments"},
        {kScriptingBeginGUI, "BeginGUI"},
        {kScriptingEndGUI, "EndGUI"},
        {kScriptingBeginTabControlSearch, "BeginTabControlSearch"},
        {kScriptingEndTabControlSearch, "EndTabControlSearch"},
        {kScriptingInternalGetKeyboardControl, "Internal_GetKeyboardControl"},
        {kScriptingInternalSetKeyboardControl, "Internal_SetKeyboardControl"},
        {kScriptingBeginWindows, "BeginWindows"},
        {kScriptingEndWindows, "EndWindows"},
    };
    for (const auto& [index, name] : methods)
    {
        // The -1 accepts any number of parameters, so the lookup goes by name alone.
        table.entries[index] = mono_class_get_method_from_name(entries, name, -1);
        ASSERT_NE(table.entries[index], nullptr) << name;
    }
    SetEndGUIFromExceptionClass(entries);
    MonoClassField* windows = mono_class_get_field_from_name(entries, "windowsList");
    // The field holds a reference, so Mono takes the object itself as the value and not a pointer
    // to it; the vtable selects the current domain's statics.
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), entries), windows, GetInGameWindowsIDList());
}

MonoScript* ScriptFor(const char* className)
{
    MonoClass* klass = ScriptsClass(className);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_NE(klass, nullptr) << className;
    return ScriptOfClass(klass);
}
} // namespace

std::string GUITestDataFolder()
{
    return TestsBuildFolder() + "/Mono/GUI/Data/ScriptGUI";
}

void PrepareGUIEntries()
{
    // Mono resolves an internal call when a script first calls the method, so these registrations
    // have to precede any use of GuiHooks.
    mono_add_internal_call("GuiHooks::SetDepth", reinterpret_cast<const void*>(&SetDepth));
    mono_add_internal_call("GuiHooks::SetMouseUsed", reinterpret_cast<const void*>(&SetMouseUsed));
    mono_add_internal_call("GuiHooks::CurrentScriptHasKeyboardFocus",
                           reinterpret_cast<const void*>(&CurrentScriptHasKeyboardFocus));
    mono_add_internal_call("GuiHooks::SetHasKeyboardControl", reinterpret_cast<const void*>(&SetHasKeyboardControl));
    mono_add_internal_call("GuiHooks::DestroyNow", reinterpret_cast<const void*>(&DestroyNow));
    PointGUIEntriesAtTestClass();
}

void RunInGUIPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            // A failed ASSERT leaves the lambda, so the body does not run without a player or a
            // GUI manager. The entries are prepared after the start because they are looked up in
            // the loaded test assembly.
            ASSERT_TRUE(StartPlayer(GUITestDataFolder()));
            ASSERT_NE(GetGUIManagerPtr(), nullptr);
            PrepareGUIEntries();
            body();
        });
}

void Configure(const char* name, const char* setting)
{
    void* arguments[] = {CreateScriptingString(name), CreateScriptingString(setting)};
    CallScripts("GuiScript", "Configure", arguments);
}

MonoBehaviour* AddGUIScript(const char* name, const char* className)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    std::string error;
    AddComponent(*gameObject, kClassIDTransform, nullptr, &error);
    gameObject->Activate();
    Orvex::Component* added = AddComponent(*gameObject, kClassIDMonoBehaviour, ScriptFor(className), &error);
    EXPECT_EQ(error, "") << className;
    gAdded[name] = added != nullptr ? added->GetInstanceID() : 0;
    return static_cast<MonoBehaviour*>(added);
}

void MakeScriptFor(const char* className)
{
    ScriptFor(className);
}

MonoBehaviour* FindBehaviour(const char* name)
{
    const auto found = gAdded.find(name);
    return found != gAdded.end() ? ObjectAsClass<MonoBehaviour>(Object::IDToPointer(found->second)) : nullptr;
}

std::string TakeGUIJournal()
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(CallScripts("GuiEntries", "Take")));
}

// Three kinds of token count; others, such as Begin(...) or EndTab(1), are passed over.
// "Windows(8,0,W,0) A:8 End(True,True,own) Windows(0,0,W,0) A:0@5,6 End(True,False,own)" becomes
// "W A* | W A@5,6".
std::string CallOrder(const std::string& journal)
{
    struct Item
    {
        std::string name;
        std::string suffix;
        bool windowsFlag = false;
    };
    std::vector<Item> items;
    std::istringstream tokens(journal);
    std::string token;
    int lastType = -1;
    // The bar is due when the type goes from 8, the layout type, to another one. As lastType
    // starts at -1, a direct call ahead of the layout phase gets no bar.
    auto typeSeen = [&](int type)
    {
        if (lastType == 8 && type != 8)
            items.push_back(Item{"|", "", false});
        lastType = type;
    };
    while (tokens >> token)
    {
        if (token.rfind("Windows(", 0) == 0)
        {
            typeSeen(std::stoi(token.substr(8)));
            items.push_back(Item{"W", "", false});
        }
        else if (token.rfind("End(", 0) == 0)
        {
            // Matches only the second flag, since the first follows a bracket: End(False,True,own)
            // marks the latest item, End(True,False,own) does not.
            if (token.find(",True,") != std::string::npos && !items.empty())
                items.back().windowsFlag = true;
        }
        else if (const size_t colon = token.find(':');
                 colon != std::string::npos && token.find('(') == std::string::npos)
        {
            // Ends the number at the first non-digit, so A:7@30,40 gives type 7 and the suffix
            // @30,40.
            size_t typeEnd = colon + 1;
            while (typeEnd < token.size() && std::isdigit(static_cast<unsigned char>(token[typeEnd])))
                ++typeEnd;
            typeSeen(std::stoi(token.substr(colon + 1, typeEnd - colon - 1)));
            const size_t at = token.find('@');
            items.push_back(Item{token.substr(0, colon), at != std::string::npos ? token.substr(at) : "", false});
        }
    }
    std::string order;
    for (const Item& item : items)
    {
        if (!order.empty())
            order += " ";
        order += item.name + (item.windowsFlag ? "*" : "") + item.suffix;
    }
    return order;
}

void* NativePointerOf(MonoObject* idList)
{
    // The offset counts from the start of the managed object, hence the addition to the object's
    // own address; a negative offset gives null.
    const int offset = FindFieldOffset(mono_object_get_class(idList), kScriptingNativePtrField);
    return offset >= 0 ? *reinterpret_cast<void**>(reinterpret_cast<char*>(idList) + offset) : nullptr;
}

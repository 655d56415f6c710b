// Bindings of the GUI's bookkeeping (GUISettings, GUIUtility: keyboard and
// mouse flags of the GUI manager, the built-in skin, the clipboard), of the
// control-ID lists (IDList) and of the native GUI style (GUIStyle).
#include "PlatformDependent/iPhonePlayer/PlatformText.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/GUIBindingRecords.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// GUISettings

float GUISettingsGetCursorFlashSpeed()
{
    return 2.0F;
}

// GUIUtility

void GUIUtilityUpdateUndoName() {}

// Empty but still registered, like UpdateUndoName above: a managed internal call with no function
// behind it fails when a script invokes it.
void GUIUtilityInternalExitGUI() {}

MonoBoolean GUIUtilityGetTextFieldInput()
{
    // This flag lives in the input manager, whereas the keyboard focus and direction below belong
    // to the GUI manager.
    return GetInputManager().GetTextFieldInput() ? 1 : 0;
}

void GUIUtilitySetTextFieldInput(MonoBoolean input)
{
    GetInputManager().SetTextFieldInput(ScriptingBoolToBool(input));
}

void GUIUtilitySetKeyboardScriptInstanceID(int instanceID)
{
    GetGUIManager().SetKeyboardScriptInstanceID(instanceID);
}

MonoBoolean GUIUtilityCurrentScriptHasKeyboardFocus()
{
    return GetGUIManager().CurrentScriptHasKeyboardFocus() ? 1 : 0;
}

int GUIUtilityGetKeyboardDirection()
{
    return GetGUIManager().GetKeyboardDirection();
}

void GUIUtilitySetKeyboardDirection(int direction)
{
    GetGUIManager().SetKeyboardDirection(direction);
}

void GUIUtilitySetHasKeyboardControl(MonoBoolean hasControl)
{
    GetGUIManager().SetHasKeyboardControl(ScriptingBoolToBool(hasControl));
}

// The manager keeps the flag only while its repaint pass calls behaviours.
void GUIUtilitySetMouseUsed(MonoBoolean used)
{
    GetGUIManager().SetMouseUsed(ScriptingBoolToBool(used));
}

MonoBoolean GUIUtilityGetMouseUsed()
{
    return GetGUIManager().GetMouseUsed() ? 1 : 0;
}

void GUIUtilitySetDidGUIWindowsEatLastEvent(MonoBoolean value)
{
    GetGUIManager().SetDidGUIWindowsEatLastEvent(ScriptingBoolToBool(value));
}

MonoObject* GUIUtilityGetInGameWindowsIDList()
{
    return GetInGameWindowsIDList();
}

MonoString* GUIUtilityGetSystemCopyBuffer()
{
    return CreateScriptingStringFromStdString(GetSystemCopyBuffer());
}

void GUIUtilitySetSystemCopyBuffer(MonoString* text)
{
    // Managed strings are UTF-16, so the text is converted to UTF-8 on its way to the clipboard.
    SetSystemCopyBuffer(MonoStringToUTF8(text));
}

// The built-in skins by skin mode. Only mode 0 has one: the default skin of
// the built-in resources, looked up again whenever it no longer resolves.
constexpr char kBuiltinSkinName[] = "GameSkin/GameSkin.guiskin";
// Like the engine's other run-time built-ins: never saved, and a root for the
// unused-asset collector.
constexpr int kDefaultStyleSkinHideFlags = kHideInHierarchy | kDontSave | kNotEditable;

// The built-in resource when it was read with its script instance, else null
// (the loader logged why it could not read it).
Object* ReadBuiltinSkin()
{
    Object* resource = GetBuiltinResourceManager().GetResource(kClassIDMonoBehaviour, kBuiltinSkinName);
    // The static cast rests on the class ID asked for above. A skin without a script instance
    // counts as unreadable because that instance is what the script is finally given.
    return resource != nullptr && static_cast<MonoBehaviour*>(resource)->GetInstance() != nullptr ? resource : nullptr;
}

// A skin whose twenty styles are new styles (the defaults), for when the
// built-in skin cannot be read (a damaged or missing built-in resources
// file): a script object of the engine assembly's GUISkin made at run time,
// its styles made by the skin's own IndexStyles. Null when the engine
// assembly has no GUISkin.
Object* MakeDefaultStyleSkin()
{
    // A manager that does not exist leads to a null result here and below, so the call ends
    // quietly when scripting is not running.
    MonoManager* monoManager = GetMonoManagerIfExists();
    MonoClass* klass = monoManager != nullptr ? monoManager->FindClass("GUISkin", true) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ScriptingManager* scripts = GetScriptingManagerIfExists();
    // A script object already known for the class is reused; one is created only when this lookup
    // yields nothing.
    MonoScript* script = scripts != nullptr ? ObjectAsClass<MonoScript>(scripts->FindScriptByClass(klass)) : nullptr;
    if (script == nullptr)
        script = CreateMonoScriptForClass(klass);
    if (script == nullptr)
        return nullptr;
    auto* skin =
        static_cast<MonoBehaviour*>(Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    if (skin == nullptr)
        return nullptr;
    skin->SetHideFlags(kDefaultStyleSkinHideFlags);
    // Must precede the request for the instance below, since the script tells the behaviour which
    // managed class it belongs to.
    skin->SetScript(PPtr<MonoScript>(script));
    skin->Reset();
    skin->ResetFull();
    skin->AfterLoad(kAfterLoadInstantiateOrCode);
    MonoObject* instance = skin->GetInstance();
    if (instance == nullptr)
    {
        // The flags set above shield the object from the unused-asset collector, so a skin without
        // an instance would linger unless destroyed here.
        DestroySingleObject(skin);
        return nullptr;
    }
    // Runs managed code on the new instance, so it has to wait until the instance is known to
    // exist.
    CallMethodByName(instance, "IndexStyles", nullptr, skin);
    return skin;
}

// Refills slot 0 before looking at the index, so a request for any mode loads the default skin if
// it is gone. Slots 1 and 2 are never written and keep ID 0; those modes give null, just like an
// index of -1 or 3.
MonoObject* GUIUtilityInternalLoadSkin(int index, MonoObject* /*type*/)
{
    // Holds IDs, not pointers: a skin destroyed in the meantime shows as an ID that no longer
    // resolves and is replaced on the next call, where a pointer would dangle.
    static std::array<InstanceID, 3> skins{};
    // Set once the built-in skin could not be read: its file does not mend
    // while the player runs, so the load's errors and one warning are all
    // the log gets, and the skin of default styles stands in from then on.
    static bool builtinUnreadable = false;
    if (Object::IDToPointer(skins[0]) == nullptr)
    {
        Object* skin = builtinUnreadable ? nullptr : ReadBuiltinSkin();
        if (skin == nullptr)
        {
            // The flag must be tested before it is set below; the other way round the warning
            // would never appear.
            if (!builtinUnreadable)
                WarningString(Format("The built-in GUI skin %s could not be read; the GUI draws with default styles.",
                                     kBuiltinSkinName));
            builtinUnreadable = true;
            skin = MakeDefaultStyleSkin();
        }
        // Stores 0 when not even the default styles could be made. The slot then still fails to
        // resolve, so the next call tries again.
        skins[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    // Modes outside the table have no skin either.
    if (index < 0 || index >= int(skins.size()))
        return nullptr;
    // The dynamic cast maps null to null, so an empty slot, a dead ID and an object of another
    // class all end in a null result.
    auto* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(skins[size_t(index)]));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

// IDList: the address is the GUI record (ScriptGUIState) the managed list was
// bound to; its control-ID list follows the handle word.

// A zero address raises (pending) and gives null: the caller returns.
IDList* ControlIDListAt(void* record, const char* operation)
{
    if (record == nullptr)
    {
        // The operation fills the placeholder, so the script's exception tells which list call was
        // made on the dead record.
        RaiseNullExceptionWithMessage("%s accessing GUI state from destroyed monobehaviour", operation);
        return nullptr;
    }
    // Points into the record, which stays the owner; the result is good for the current call and
    // is not to be kept.
    return &static_cast<ScriptGUIState*>(record)->idList;
}

void IDListResetIdx(void* record)
{
    if (IDList* list = ControlIDListAt(record, "ResetIDx"))
        list->ResetIdx();
}

int IDListCalculateNextFromHintList(void* record, int hint)
{
    IDList* list = ControlIDListAt(record, "CalculateNextFromHintList");
    // The 0 accompanies the pending exception and is not a control ID to work with.
    return list != nullptr ? list->CalculateNextFromHintList(hint) : 0;
}

int IDListInternalSkipToControlID(void* record, int id)
{
    IDList* list = ControlIDListAt(record, "SkipToControlID");
    if (list == nullptr)
        return 0;
    list->Internal_SkipToControlID(id);
    // Read after the skip, so the script learns the length of the list as the skip left it. The
    // narrowing to int suits the managed return type.
    return int(list->entries.size());
}

// GUIStyle

// Offsets (object header included) of the managed fields the native style
// is filled from, found by name once per class: the runtime lays managed
// classes out as it likes, and 8-byte references move every later field.
struct StyleFieldOffsets
{
    // Key of the cache: the class the offsets were taken from. Null at the start, so the first
    // style's class never matches and triggers the lookup.
    MonoClass* styleClass = nullptr;
    // Every field below was found.
    bool complete = false;
    // -1 marks a field that was not found, here and in the other single offsets. Offsets count
    // from the start of the object, so a real one is never negative. The arrays start at 0 instead
    // and mean nothing until they have been filled.
    int pointer = -1;
    // The eight looks, in the native record's order of states.
    std::array<int, 8> looks{};
    // Border, padding, margin, overflow.
    std::array<int, 4> insets{};
    int font = -1;
    int imagePosition = -1;
    int alignment = -1;
    int wordWrap = -1;
    int textClipping = -1;
    int contentOffset = -1;
    int clipOffset = -1;
    int fixedWidth = -1;
    int fixedHeight = -1;
    int fontSize = -1;
    int fontStyle = -1;
    // GUIStyleLook and EdgeOffsets.
    MonoClass* lookClass = nullptr;
    // Counted from the start of a look object, not of the style; the sides below are likewise
    // counted from an edge-offset object.
    int background = -1;
    int textColor = -1;
    MonoClass* insetsClass = nullptr;
    // Left, right, top, bottom.
    std::array<int, 4> sides{};
};

// Copies bytes instead of casting the address, so neither alignment nor aliasing rules matter.
// Value has to be trivially copyable and as wide as the managed field, because sizeof(Value) bytes
// are taken whatever the field is. The offset is not tested: callers rule out -1 first, as that
// would read from before the object.
template <class Value> Value ReadField(const void* object, int offset)
{
    Value value;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

// One record serves all styles. It is handed out writable because the look and edge-offset parts
// are filled in later, when the first such objects are at hand.
StyleFieldOffsets& StyleOffsets()
{
    static StyleFieldOffsets offsets;
    return offsets;
}

// Remembers one class at a time. Styles of the same class cost one comparison; alternating between
// two classes repeats the lookups each time but still gives the right offsets.
const StyleFieldOffsets& StyleOffsetsFor(MonoClass* styleClass)
{
    StyleFieldOffsets& offsets = StyleOffsets();
    if (offsets.styleClass == styleClass)
        return offsets;
    // Clearing the whole record also drops the look and edge-offset classes, so no offset found
    // through the previous style class survives.
    offsets = StyleFieldOffsets();
    offsets.styleClass = styleClass;
    offsets.pointer = FindFieldOffset(styleClass, "m_Ptr");
    // The order must match the states array in GUIStyleInternalApplyToCache, as the two are paired
    // by index: 1 is hover in both, 5 is hover while on. Swapping two names in one place alone
    // would give a state another state's colors.
    const char* looks[] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                           "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    for (size_t state = 0; state < offsets.looks.size(); ++state)
        offsets.looks[state] = FindFieldOffset(styleClass, looks[state]);
    // Paired by index with the targets array in GUIStyleInternalApplyToCache: 0 border, 1 padding,
    // 2 margin, 3 overflow.
    const char* insets[] = {"m_Border", "m_Padding", "m_Margin", "m_Overflow"};
    for (size_t inset = 0; inset < offsets.insets.size(); ++inset)
        offsets.insets[inset] = FindFieldOffset(styleClass, insets[inset]);
    offsets.font = FindFieldOffset(styleClass, "m_Font");
    offsets.imagePosition = FindFieldOffset(styleClass, "m_ImagePosition");
    offsets.alignment = FindFieldOffset(styleClass, "m_Alignment");
    offsets.wordWrap = FindFieldOffset(styleClass, "m_WordWrap");
    offsets.textClipping = FindFieldOffset(styleClass, "m_TextClipping");
    offsets.contentOffset = FindFieldOffset(styleClass, "m_ContentOffset");
    offsets.clipOffset = FindFieldOffset(styleClass, "m_ClipOffset");
    offsets.fixedWidth = FindFieldOffset(styleClass, "m_FixedWidth");
    offsets.fixedHeight = FindFieldOffset(styleClass, "m_FixedHeight");
    offsets.fontSize = FindFieldOffset(styleClass, "m_FontSize");
    offsets.fontStyle = FindFieldOffset(styleClass, "m_FontStyle");
    // Every single offset that is read later has to be listed here; one left out could be -1 while
    // the record still counts as complete.
    const int singles[] = {offsets.pointer,      offsets.font,          offsets.imagePosition, offsets.alignment,
                           offsets.wordWrap,     offsets.textClipping,  offsets.contentOffset, offsets.clipOffset,
                           offsets.fixedWidth,   offsets.fixedHeight,   offsets.fontSize,      offsets.fontStyle};
    // One field not found makes the record incomplete, and GUIStyleInternalApplyToCache then
    // copies nothing, not even the fields that were found. Creating and freeing a style depend on
    // the pointer offset alone and test it themselves.
    offsets.complete = std::all_of(std::begin(singles), std::end(singles), [](int offset) { return offset >= 0; }) &&
                       std::all_of(offsets.looks.begin(), offsets.looks.end(), [](int offset) { return offset >= 0; }) &&
                       std::all_of(offsets.insets.begin(), offsets.insets.end(), [](int offset) { return offset >= 0; });
    return offsets;
}

// The look and edge-offset classes are found from their first instance.
void FindLookOffsets(StyleFieldOffsets& offsets, MonoObject* look)
{
    MonoClass* klass = mono_object_get_class(look);
    if (offsets.lookClass == klass)
        return;
    // Recorded before the fields are known to exist, so a class without them is searched once; the
    // -1 that remains is what LookOffsetsFound reports.
    offsets.lookClass = klass;
    offsets.background = FindFieldOffset(klass, "m_Background");
    offsets.textColor = FindFieldOffset(klass, "m_TextColor");
}

bool LookOffsetsFound(const StyleFieldOffsets& offsets)
{
    return offsets.background >= 0 && offsets.textColor >= 0;
}

// Caches the edge-offset class the way FindLookOffsets caches the look class. The order of the
// side names fixes what the indices 0 to 3 mean when the values are copied.
void FindInsetOffsets(StyleFieldOffsets& offsets, MonoObject* insets)
{
    MonoClass* klass = mono_object_get_class(insets);
    if (offsets.insetsClass == klass)
        return;
    offsets.insetsClass = klass;
    const char* sides[] = {"m_Left", "m_Right", "m_Top", "m_Bottom"};
    for (size_t side = 0; side < offsets.sides.size(); ++side)
        offsets.sides[side] = FindFieldOffset(klass, sides[side]);
}

bool InsetOffsetsFound(const StyleFieldOffsets& offsets)
{
    return std::all_of(offsets.sides.begin(), offsets.sides.end(), [](int offset) { return offset >= 0; });
}

// Null has two causes: a class without the pointer field, or a wrapper whose field is still zero
// because Init has not run.
GUIStyle* NativeStyleOf(MonoObject* self, const StyleFieldOffsets& offsets)
{
    return offsets.pointer >= 0 ? ReadField<GUIStyle*>(self, offsets.pointer) : nullptr;
}

// Creates the native style that belongs to this wrapper and stores its address there;
// GUIStyleCleanup is the counterpart that frees it. Meant to run once per wrapper, since a second
// run would overwrite the only address of the first style.
void GUIStyleInit(MonoObject* self)
{
    const StyleFieldOffsets& offsets = StyleOffsetsFor(mono_object_get_class(self));
    if (offsets.pointer < 0)
        return;
    auto* style = new GUIStyle();
    MarkOwnedByManagedObject(style);
    style->InitNative();
    // Copies the pointer itself, 8 bytes on a 64-bit platform, because &style is the address of
    // the local variable. The field holds a native address and not a managed reference, so the
    // collector needs no write barrier.
    std::memcpy(reinterpret_cast<char*>(self) + offsets.pointer, &style, sizeof(style));
}

// The wrapper's field keeps the freed address: the finalizer is its last use.
void GUIStyleCleanup(MonoObject* self)
{
    // Deleting null does nothing, so a wrapper without a native style simply passes through.
    delete NativeStyleOf(self, StyleOffsetsFor(mono_object_get_class(self)));
}

// Takes the ID from the wrapper without resolving the native object, so a reference to a destroyed
// object still yields its ID. 0 stands for no object.
InstanceID InstanceIDOfWrapper(MonoObject* wrapper)
{
    return wrapper != nullptr ? ScriptingObjectGetInstanceID(wrapper) : 0;
}

// Copies the managed settings into the native record. The looks and edge
// offsets a style constructor makes are all checked before anything is
// written: a missing one raises instead of reading through null.
void GUIStyleInternalApplyToCache(MonoObject* self)
{
    StyleFieldOffsets& offsets = StyleOffsets();
    // Brings the shared record up to date for this class. The result can be dropped because
    // offsets already refers to that same record, in the writable form the two Find calls below
    // need.
    StyleOffsetsFor(mono_object_get_class(self));
    // A class without the settings has nothing to copy.
    if (!offsets.complete)
        return;
    GUIStyle* style = NativeStyleOf(self, offsets);
    std::array<MonoObject*, 8> looks{};
    std::array<MonoObject*, 4> insets{};
    for (size_t state = 0; state < looks.size(); ++state)
        looks[state] = ReadField<MonoObject*>(self, offsets.looks[state]);
    for (size_t inset = 0; inset < insets.size(); ++inset)
        insets[inset] = ReadField<MonoObject*>(self, offsets.insets[inset]);
    // A wrapper without a native style takes the same exit as a missing look or edge offset.
    if (style == nullptr || std::find(looks.begin(), looks.end(), nullptr) != looks.end() ||
        std::find(insets.begin(), insets.end(), nullptr) != insets.end())
    {
        RaiseNullException();
        return;
    }
    // The offsets found on the first look are used for all eight, and those of the first edge
    // offset for all four, so the objects of each kind must share one class. This must follow the
    // null check, since the class is read from the object.
    FindLookOffsets(offsets, looks[0]);
    FindInsetOffsets(offsets, insets[0]);
    // Still ahead of the first write: a look or edge-offset class lacking a field leaves the
    // native style as it was, without an exception.
    if (!LookOffsetsFound(offsets) || !InsetOffsetsFound(offsets))
        return;

    GUIStyleAppearance* states[] = {&style->m_Normal,   &style->m_Hover,   &style->m_Active,   &style->m_Focused,
                                    &style->m_OnNormal, &style->m_OnHover, &style->m_OnActive, &style->m_OnFocused};
    for (size_t state = 0; state < looks.size(); ++state)
    {
        // Stores the ID in place of a pointer, so the texture is not resolved here. A look without
        // a background writes 0 and thereby clears the one set before.
        states[state]->background.SetInstanceID(
            InstanceIDOfWrapper(ReadField<MonoObject*>(looks[state], offsets.background)));
        states[state]->textColor = ReadField<ColorRGBAf>(looks[state], offsets.textColor);
    }
    // Managed order border, padding, margin, overflow; native order border,
    // margin, padding, overflow.
    GUIInsets* targets[] = {&style->m_Border, &style->m_Padding, &style->m_Margin, &style->m_Overflow};
    // The pairing goes by member, not by position in the native struct: index 1 reads the managed
    // padding and writes m_Padding, although the margin is second in native order.
    for (size_t inset = 0; inset < insets.size(); ++inset)
    {
        targets[inset]->left = ReadField<int>(insets[inset], offsets.sides[0]);
        targets[inset]->right = ReadField<int>(insets[inset], offsets.sides[1]);
        targets[inset]->top = ReadField<int>(insets[inset], offsets.sides[2]);
        targets[inset]->bottom = ReadField<int>(insets[inset], offsets.sides[3]);
    }
    style->m_Font.SetInstanceID(InstanceIDOfWrapper(ReadField<MonoObject*>(self, offsets.font)));
    // Copies four bytes, so the managed field must be a 32-bit value; the same goes for the other
    // fields read as int.
    style->m_ImagePosition = ReadField<int>(self, offsets.imagePosition);
    style->m_Alignment = ReadField<int>(self, offsets.alignment);
    // Read as MonoBoolean because that has the width of a managed bool in an object; a wider type
    // would take in bytes of the next field.
    style->m_WordWrap = ReadField<MonoBoolean>(self, offsets.wordWrap) != 0;
    style->m_TextClipping = ReadField<int>(self, offsets.textClipping);
    style->m_ContentOffset = ReadField<Vector2f>(self, offsets.contentOffset);
    style->m_ClipOffset = ReadField<Vector2f>(self, offsets.clipOffset);
    style->m_FixedWidth = ReadField<float>(self, offsets.fixedWidth);
    style->m_FixedHeight = ReadField<float>(self, offsets.fixedHeight);
    style->m_FontSize = ReadField<int>(self, offsets.fontSize);
    style->m_FontStyle = ReadField<int>(self, offsets.fontStyle);
}

void GUIStyleSetDefaultFont(MonoObject* font)
{
    GUIStyle::SetDefaultFont(ScriptingObjectToObject<Font>(font));
}

// Uses the converter that is not the raising kind, so content made of text alone reaches the style
// without an exception from here.
Texture* ImageOf(MonoObject* image)
{
    return ScriptingObjectToObject<Texture>(image);
}

// From here on the calls receive the native address itself and not the wrapper, so no field lookup
// is needed. It is dereferenced as it comes: Init must have run for the style, and Cleanup must
// not.
float GUIStyleInternalGetLineHeight(GUIStyle* style)
{
    return style->GetLineHeight();
}

// The converted text is a temporary that lasts until the call ends, so the style may read it while
// measuring but must not hold on to it. The same applies to the other text arguments below.
void GUIStyleInternalCalcSize(GUIStyle* style, MonoString* text, MonoObject* image, Vector2f* size)
{
    *size = style->CalcSize(UTF16String(text), ImageOf(image));
}

float GUIStyleInternalCalcHeight(GUIStyle* style, MonoString* text, MonoObject* image, float width)
{
    return style->CalcHeight(UTF16String(text), ImageOf(image), width);
}

void GUIStyleInternalCalcMinMaxWidth(GUIStyle* style, MonoString* text, MonoObject* image, float* minWidth,
                                     float* maxWidth)
{
    // Both result addresses go straight to the style, which fills them in itself.
    style->CalcMinMaxWidth(UTF16String(text), ImageOf(image), minWidth, maxWidth);
}

// The record is the managed struct in place, read through the layout fixed in the records header.
// Its style is a native address and is used directly, while its image is a managed reference and
// needs ImageOf.
void GUIStyleInternalDraw(const GUIStyleDrawArgs* args, MonoString* text, MonoBoolean isHover, MonoBoolean isActive,
                          MonoBoolean on, MonoBoolean hasKeyboardFocus)
{
    args->style->Draw(args->position, UTF16String(text), ImageOf(args->image), ScriptingBoolToBool(isHover),
                      ScriptingBoolToBool(isActive), ScriptingBoolToBool(on), ScriptingBoolToBool(hasKeyboardFocus));
}

// The selection range and the two colors come from the record, the state flags as separate
// arguments. The positions are passed on in the script's order, without sorting them.
void GUIStyleInternalDrawWithTextSelection(const GUIStyleSelectionDrawArgs* args, MonoString* text,
                                           MonoBoolean isHover, MonoBoolean isActive, MonoBoolean on,
                                           MonoBoolean hasKeyboardFocus, MonoBoolean drawSelectionAsComposition)
{
    args->style->DrawWithTextSelection(args->position, UTF16String(text), ImageOf(args->image),
                                       ScriptingBoolToBool(isHover), ScriptingBoolToBool(isActive),
                                       ScriptingBoolToBool(on), ScriptingBoolToBool(hasKeyboardFocus),
                                       ScriptingBoolToBool(drawSelectionAsComposition), args->firstPos,
                                       args->lastPos, args->cursorColor, args->selectionColor);
}

void GUIStyleInternalDrawCursor(GUIStyle* style, const Rectf* position, MonoString* text, MonoObject* image,
                                int index, const ColorRGBAf* cursorColor)
{
    style->DrawCursor(*position, UTF16String(text), ImageOf(image), index, *cursorColor);
}

// Takes a point and gives an index, where the pixel position call below takes an index and gives a
// point. The two agree only when given the same rectangle, text and image.
int GUIStyleInternalGetCursorStringIndex(GUIStyle* style, const Rectf* position, MonoString* text, MonoObject* image,
                                         const Vector2f* point)
{
    return style->GetCursorStringIndex(*position, UTF16String(text), ImageOf(image), *point);
}

void GUIStyleInternalGetCursorPixelPosition(GUIStyle* style, const Rectf* position, MonoString* text,
                                            MonoObject* image, int index, Vector2f* result)
{
    *result = style->GetCursorPixelPosition(*position, UTF16String(text), ImageOf(image), index);
}

float GUIStyleInternalGetCursorFlashOffset()
{
    return GetGUIManager().GetCursorFlashOffset();
}

MonoBoolean GUIStyleInternalAnyTouchesOnScreen()
{
    return GetGUIManager().AnyTouchesOnScreen() ? 1 : 0;
}
} // namespace

// Registration is split by managed class: this file has four such functions, and each must run
// before scripts use its class.
void RegisterGUISettingsBindings()
{
    AddInternalCall("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed", &GUISettingsGetCursorFlashSpeed);
}

void RegisterGUIStyleBindings()
{
    // The first three entries receive the wrapper as self. The ones that measure and draw receive
    // the native address, or a record containing it, so their managed declarations have to pass
    // the pointer field.
    AddInternalCall("OrvexEngine.GUIStyle::Init", &GUIStyleInit);
    AddInternalCall("OrvexEngine.GUIStyle::Cleanup", &GUIStyleCleanup);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_ApplyToCache", &GUIStyleInternalApplyToCache);
    AddInternalCall("OrvexEngine.GUIStyle::SetDefaultFont", &GUIStyleSetDefaultFont);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_GetLineHeight", &GUIStyleInternalGetLineHeight);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_CalcSize", &GUIStyleInternalCalcSize);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_CalcHeight", &GUIStyleInternalCalcHeight);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyleInternalCalcMinMaxWidth);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_Draw", &GUIStyleInternalDraw);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection", &GUIStyleInternalDrawWithTextSelection);
    AddInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", &GUIStyleInternalDrawCursor);
    AddInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
                    &GUIStyleInternalGetCursorStringIndex);
    AddInternalCall("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                    &GUIStyleInternalGetCursorPixelPosition);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset", &GUIStyleInternalGetCursorFlashOffset);
    AddInternalCall("OrvexEngine.GUIStyle::Internal_AnyTouchesOnScreen", &GUIStyleInternalAnyTouchesOnScreen);
}

void RegisterGUIUtilityBindings()
{
    AddInternalCall("OrvexEngine.GUIUtility::UpdateUndoName", &GUIUtilityUpdateUndoName);
    AddInternalCall("OrvexEngine.GUIUtility::Internal_ExitGUI", &GUIUtilityInternalExitGUI);
    AddInternalCall("OrvexEngine.GUIUtility::get_textFieldInput", &GUIUtilityGetTextFieldInput);
    AddInternalCall("OrvexEngine.GUIUtility::set_textFieldInput", &GUIUtilitySetTextFieldInput);
    AddInternalCall("OrvexEngine.GUIUtility::SetKeyboardScriptInstanceID", &GUIUtilitySetKeyboardScriptInstanceID);
    AddInternalCall("OrvexEngine.GUIUtility::CurrentScriptHasKeyboardFocus",
                    &GUIUtilityCurrentScriptHasKeyboardFocus);
    AddInternalCall("OrvexEngine.GUIUtility::GetKeyboardDirection", &GUIUtilityGetKeyboardDirection);
    AddInternalCall("OrvexEngine.GUIUtility::SetKeyboardDirection", &GUIUtilitySetKeyboardDirection);
    AddInternalCall("OrvexEngine.GUIUtility::SetHasKeyboardControl", &GUIUtilitySetHasKeyboardControl);
    AddInternalCall("OrvexEngine.GUIUtility::SetMouseUsed", &GUIUtilitySetMouseUsed);
    AddInternalCall("OrvexEngine.GUIUtility::GetMouseUsed", &GUIUtilityGetMouseUsed);
    AddInternalCall("OrvexEngine.GUIUtility::SetDidGUIWindowsEatLastEvent", &GUIUtilitySetDidGUIWindowsEatLastEvent);
    AddInternalCall("OrvexEngine.GUIUtility::GetInGameWindowsIDList", &GUIUtilityGetInGameWindowsIDList);
    AddInternalCall("OrvexEngine.GUIUtility::get_systemCopyBuffer", &GUIUtilityGetSystemCopyBuffer);
    AddInternalCall("OrvexEngine.GUIUtility::set_systemCopyBuffer", &GUIUtilitySetSystemCopyBuffer);
    AddInternalCall("OrvexEngine.GUIUtility::Internal_LoadSkin", &GUIUtilityInternalLoadSkin);
}

void RegisterIDListBindings()
{
    // All three pass the record's address as a plain pointer. Zero is an expected value, which
    // ControlIDListAt turns into an exception.
    AddInternalCall("OrvexEngine.IDList::ResetIdx", &IDListResetIdx);
    AddInternalCall("OrvexEngine.IDList::CalculateNextFromHintList", &IDListCalculateNextFromHintList);
    AddInternalCall("OrvexEngine.IDList::Internal_SkipToControlID", &IDListInternalSkipToControlID);
}

/*
 * Keeps one process-wide table of expected native layouts and compares it with the classes of a
 * loaded engine image. Records are appended first; the check then walks them in insertion order,
 * stops at the first difference and leaves its description in the caller's string. The table has
 * no lock, so adding must not overlap a check.
 */
#include "Runtime/Mono/ScriptingValueTypeLayouts.h"

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Format.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// A function-local static is built on first use, so records can be added even during static
// initialisation.
std::vector<ScriptingValueTypeLayout>& Layouts()
{
    static std::vector<ScriptingValueTypeLayout> layouts;
    return layouts;
}
} // namespace

void AddScriptingValueTypeLayouts(const std::vector<ScriptingValueTypeLayout>& layouts)
{
    Layouts().insert(Layouts().end(), layouts.begin(), layouts.end());
}

const std::vector<ScriptingValueTypeLayout>& GetScriptingValueTypeLayouts()
{
    return Layouts();
}

bool CheckScriptingValueTypeLayouts(MonoImage* engineImage, std::string& sentence)
{
    // An empty table passes even with a null image; otherwise a null image fails at the first
    // record as a missing type.
    for (const ScriptingValueTypeLayout& layout : Layouts())
    {
        MonoClass* klass =
            engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNamespace, layout.managedName) : nullptr;
        if (klass == nullptr || !mono_class_is_valuetype(klass))
        {
            sentence = Format("The value type %s.%s is missing from the engine assembly.", kEngineNamespace,
                              layout.managedName);
            return false;
        }
        // This size leaves out the boxed object's header, so it compares directly with a native
        // sizeof.
        const std::size_t size = std::size_t(mono_class_value_size(klass, nullptr));
        if (size != layout.nativeSize)
        {
            sentence = Format("The value type %s.%s is %d bytes, but the engine's type is %d bytes.", kEngineNamespace,
                              layout.managedName, int(size), int(layout.nativeSize));
            return false;
        }
        for (const auto& [fieldName, nativeOffset] : layout.fields)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, fieldName);
            // Field offsets of a value type count its boxed object's header.
            const int offset = field != nullptr ? int(mono_field_get_offset(field)) - int(sizeof(MonoObject)) : -1;
            // With a 16-byte header, a managed offset of 20 becomes 4 and must equal the native 4.
            // A missing field's -1 matches no real offset, so it lands here too.
            if (offset != int(nativeOffset))
            {
                sentence = field == nullptr
                               ? Format("The field %s of the value type %s.%s is missing.", fieldName, kEngineNamespace,
                                        layout.managedName)
                               : Format("The field %s of the value type %s.%s is at offset %d, but the engine's "
                                        "field is at offset %d.",
                                        fieldName, kEngineNamespace, layout.managedName, offset, int(nativeOffset));
                return false;
            }
        }
    }
    return true;
}

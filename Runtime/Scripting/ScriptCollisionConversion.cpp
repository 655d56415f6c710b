/*
 * Builds the managed object for a contact report by writing its fields directly, at offsets looked
 * up by name, without running a managed constructor. CreateScriptCollision takes both classes from
 * the class table, gets their offsets through a one-entry cache, fills the contacts array and then
 * the object that refers to it. InstallScriptCollisionConversion puts this behind the script
 * component's conversion hook. The cache is a function static refilled in place without a lock, so
 * conversions must not run on two threads at once.
 */
#include "Runtime/Scripting/ScriptCollisionConversion.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/ScriptComponentSeams.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstring>

namespace
{
// Where the managed classes keep their fields, found by name for the classes
// of the assembly loaded now (a reload brings new classes).
struct CollisionLayout
{
    MonoClass* collisionClass = nullptr;
    MonoClass* contactClass = nullptr;
    bool valid = false;
    // Offsets in the Collision object, header included.
    std::size_t relativeVelocity = 0;
    std::size_t rigidbody = 0;
    std::size_t collider = 0;
    std::size_t contacts = 0;
    // Offsets in one ContactPoint array element.
    std::size_t point = 0;
    std::size_t normal = 0;
    std::size_t thisCollider = 0;
    std::size_t otherCollider = 0;
};

// Clears found on a miss and never sets it, so one flag started as true gathers the result of
// several look-ups. The 0 returned on a miss is not a usable offset.
std::size_t FieldOffset(MonoClass* klass, const char* name, bool valueType, bool& found)
{
    // Array elements of a value type have no object header, so their offsets count from the
    // element's own start.
    const int offset = valueType ? FindValueFieldOffset(klass, name) : FindFieldOffset(klass, name);
    if (offset < 0)
    {
        found = false;
        return 0;
    }
    return std::size_t(offset);
}

// Refills all offsets when either class pointer differs from the cached one. A failed look-up is
// cached too, so valid stays false until a different class arrives.
const CollisionLayout& CollisionLayoutOf(MonoClass* collisionClass, MonoClass* contactClass)
{
    static CollisionLayout layout;
    if (layout.collisionClass == collisionClass && layout.contactClass == contactClass)
        return layout;
    layout.collisionClass = collisionClass;
    layout.contactClass = contactClass;
    bool found = true;
    layout.relativeVelocity = FieldOffset(collisionClass, "m_RelativeVelocity", false, found);
    layout.rigidbody = FieldOffset(collisionClass, "m_Rigidbody", false, found);
    layout.collider = FieldOffset(collisionClass, "m_Collider", false, found);
    layout.contacts = FieldOffset(collisionClass, "m_Contacts", false, found);
    layout.point = FieldOffset(contactClass, "m_Point", true, found);
    layout.normal = FieldOffset(contactClass, "m_Normal", true, found);
    layout.thisCollider = FieldOffset(contactClass, "m_ThisCollider", true, found);
    layout.otherCollider = FieldOffset(contactClass, "m_OtherCollider", true, found);
    layout.valid = found;
    return layout;
}

// The barrier tells the collector of the new reference; a plain store could hide it from a
// generational collection.
void StoreReference(MonoObject* owner, char* field, MonoObject* value)
{
    mono_gc_wbarrier_set_field(owner, field, value);
}
} // namespace

MonoObject* CreateScriptCollision(const Collision& collision)
{
    const ScriptingClassTable& table = GetScriptingClassTable();
    MonoClass* collisionClass = table.GetClass(kScriptingCollision);
    MonoClass* contactClass = table.GetClass(kScriptingContactPoint);
    if (collisionClass == nullptr || contactClass == nullptr)
        return nullptr;
    const CollisionLayout& layout = CollisionLayoutOf(collisionClass, contactClass);
    // One missing field refuses the whole conversion: with offset 0, a write meant for a collision
    // field would land on the object's header.
    if (!layout.valid)
        return nullptr;

    const CollisionSideView side = GetCollisionSideView(collision);
    MonoDomain* domain = mono_domain_get();

    // The new objects are held by this frame's stack, which the collector
    // scans conservatively, while the wrappers are made.
    MonoArray* contacts = mono_array_new(domain, contactClass, collision.contacts.size());
    const int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(contacts)));
    for (std::size_t index = 0; index < collision.contacts.size(); ++index)
    {
        const ContactPoint contact = side.GetContact(collision, index);
        // With an element size of 40 and a normal offset of 12, the normal of index 2 lies 2 * 40
        // + 12 = 92 bytes past the first element.
        char* element = mono_array_addr_with_size(contacts, elementSize, index);
        std::memcpy(element + layout.point, &contact.point, sizeof(Vector3f));
        std::memcpy(element + layout.normal, &contact.normal, sizeof(Vector3f));
        MonoObject* thisCollider = ScriptingObjectOf(contact.colliderA);
        // Making a wrapper can allocate, so the element's address is worked out again from the
        // array after each ScriptingObjectOf call.
        element = mono_array_addr_with_size(contacts, elementSize, index);
        mono_gc_wbarrier_set_arrayref(contacts, element + layout.thisCollider, thisCollider);
        MonoObject* otherCollider = ScriptingObjectOf(contact.colliderB);
        element = mono_array_addr_with_size(contacts, elementSize, index);
        mono_gc_wbarrier_set_arrayref(contacts, element + layout.otherCollider, otherCollider);
    }

    // mono_object_new zeroes the object and runs no constructor, so fields not stored below stay
    // zero.
    MonoObject* result = mono_object_new(domain, collisionClass);
    char* base = reinterpret_cast<char*>(result);
    std::memcpy(base + layout.relativeVelocity, &side.relativeVelocity, sizeof(Vector3f));
    MonoObject* rigidbody = ScriptingObjectOf(side.rigidbody);
    StoreReference(result, base + layout.rigidbody, rigidbody);
    MonoObject* collider = ScriptingObjectOf(side.collider);
    StoreReference(result, base + layout.collider, collider);
    StoreReference(result, base + layout.contacts, reinterpret_cast<MonoObject*>(contacts));
    return result;
}

void InstallScriptCollisionConversion()
{
    GetScriptComponentSeams().convertCollision = [](void* record)
    { return record != nullptr ? CreateScriptCollision(*static_cast<const Collision*>(record)) : nullptr; };
}

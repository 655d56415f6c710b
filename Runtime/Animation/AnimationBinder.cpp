/*
 * Turns the curve records of a clip into places that sampled values can be written to. The Make
 * functions give a record its key, CurveBindingKeyTable merges equal keys into numbered slots, and
 * BindCurves resolves the slots below a root into BoundCurve entries, dropping keys without a
 * target. Curves on materials get an index into a list of material bindings instead of an address,
 * and SetBoundMaterialValue writes through that pair. Keys hold bare pointers into the curve
 * records, so the records must stay alive and unchanged as long as the table is used.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Static storage: transform keys point at these arrays, so their attribute text stays valid for
// the whole run.
const char kLocalRotation[] = "m_LocalRotation";
const char kLocalPosition[] = "m_LocalPosition";
const char kLocalScale[] = "m_LocalScale";

// 0 marks a hash not computed yet and 1 the table's deleted key.
int SettleKeyHash(UInt32 hash)
{
    // Both reserved values move to 2. A clash with a real 2 only costs a further comparison, as
    // key equality also looks at the strings.
    return hash == 0 || hash == 1 ? 2 : int(hash);
}

// The path pointer comes from the record's own string, so changing or destroying the record leaves
// the key dangling. A non-zero bindingHash is used as it is: code that edits a path must set it
// back to 0, or the old hash stays in use.
CurveBindingKey MakeTransformKey(const std::string& path, const char* attribute, int& bindingHash)
{
    CurveBindingKey key;
    key.path = path.c_str();
    key.classID = kClassIDTransform;
    key.attribute = attribute;
    if (bindingHash == 0)
        bindingHash = TransformCurveKeyHash(key.path, attribute);
    key.hash = bindingHash;
    return key;
}

// The material part of an attribute: "[" index "]." (optional), the
// property, then "." and a suffix (optional).
bool CalculateMaterialTarget(const char* attribute, BoundCurve& bound)
{
    // Worked case: "[2]._Color.g" gives index 2, property _Color, kind 7 and component 1, so
    // targetType is 0x10000007. Without the brackets the index is 0. Nothing in bound is written
    // until the whole attribute has been accepted.
    const char* name = attribute;
    UInt32 index = 0;
    if (*name == '[')
    {
        const char* dot = std::strchr(name, '.');
        if (dot == nullptr)
            return false;
        // Saturates: an index past the range binds and writes nothing.
        for (const char* digit = name + 1; *digit >= '0' && *digit <= '9'; ++digit)
        {
            // 64 bits hold the largest step, 4294967295 * 10 + 9, without overflow. For 4294967296
            // the value before the last digit is 429496729; the last step gives one more than fits
            // and is held at 4294967295.
            const std::uint64_t next = std::uint64_t(index) * 10 + std::uint64_t(*digit - '0');
            index = next > std::numeric_limits<UInt32>::max() ? std::numeric_limits<UInt32>::max() : UInt32(next);
        }
        name = dot + 1;
    }
    // A property without a dot is a plain float. With one, the text before the first dot is the
    // name and the rest picks the part to write.
    const char* nameEnd = std::strchr(name, '.');
    const std::string propertyName = nameEnd != nullptr ? std::string(name, nameEnd) : std::string(name);

    UInt32 kind = kBindMaterialFloat;
    UInt32 component = 0;
    if (nameEnd != nullptr)
    {
        const char* suffix = nameEnd + 1;
        // Gives the axis in forms such as "_MainTex.scale.x". A dot was found, so the text is not
        // empty and the index cannot fall below 0.
        const char last = attribute[std::strlen(attribute) - 1];
        switch (suffix[0])
        {
        // A lone r is the red channel; a longer suffix starting with r writes a
        // texture-environment float.
        case 'r':
            kind = suffix[1] == '\0' ? kBindMaterialColor : kBindMaterialTexEnvFloat;
            break;
        case 'g':
        case 'b':
        case 'a':
            kind = kBindMaterialColor;
            component = suffix[0] == 'g' ? 1 : (suffix[0] == 'b' ? 2 : 3);
            break;
        case 'x':
        case 'y':
        case 'z':
        case 'w':
            kind = kBindMaterialColor;
            // w comes before x in the character set and needs its own case; x, y and z give 0, 1
            // and 2 by subtraction.
            component = suffix[0] == 'w' ? 3 : UInt32(suffix[0] - 'x');
            break;
        // Scale takes components 0 and 1 and offset 2 and 3, so one kind covers four numbers:
        // "scale.y" gives 1, "offset.x" gives 2.
        case 's':
            kind = kBindMaterialScaleOffset;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            kind = kBindMaterialScaleOffset;
            component = last == 'x' ? 2 : 3;
            break;
        // Also reached by an empty suffix, as in a name that ends with its dot.
        default:
            return false;
        }
    }
    bound.property.Init(propertyName.c_str());
    bound.targetPointer = nullptr;
    bound.targetIndex = index;
    // The kind stays below 16 and the component below 4, so the two fields cannot overlap.
    bound.targetType = (component << 28) | kind;
    return true;
}

// "float" binds as a float, "bool" and a byte marked as yes/no as a bool.
UInt32 FieldBindingType(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & kEditorDisplaysCheckBoxMask) != 0))
        return kBindFloatToBool;
    // Other field types, integers among them, make CalculateTarget refuse the key.
    return kUnbound;
}

// Created by GetAnimationBinder without a lock and set back to null by CleanupClass, so a later
// request would make a new binder.
AnimationBinder* gAnimationBinder = nullptr;
} // namespace

UInt32 HashCurveName(const char* text)
{
    UInt32 hash = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // The cast fixes the sign of the byte. Plain char is unsigned on some platforms, which
        // would change the hash of non-ASCII paths there.
        hash = (hash << 4) + UInt32(SInt32(static_cast<signed char>(*c)));
        // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift loses
        // nothing and the result stays below 0x10000000. A short text such as "ab" does not get
        // that far: 0x61, then 0x610 + 0x62 = 0x672.
        const UInt32 high = hash & 0xF0000000u;
        if (high != 0)
            hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

int TransformCurveKeyHash(const char* path, const char* attribute)
{
    // A float key with classID 4 and the same two strings gets this same hash.
    return SettleKeyHash(HashCurveName(path) ^ HashCurveName(attribute) ^ 4u);
}

int FloatCurveKeyHash(const char* path, int classID, const char* attribute)
{
    // The script is left out: keys that differ only by script share a hash and are told apart by
    // operator==.
    return SettleKeyHash(HashCurveName(path) ^ UInt32(classID) ^ HashCurveName(attribute));
}

bool CurveBindingKey::operator==(const CurveBindingKey& other) const
{
    // Integers come first, so strings are compared only for keys that already agree on hash and
    // class.
    return hash == other.hash && classID == other.classID && std::strcmp(path, other.path) == 0 &&
           std::strcmp(attribute, other.attribute) == 0 && script == other.script;
}

CurveBindingKey MakeCurveBindingKey(QuaternionCurve& curve)
{
    return MakeTransformKey(curve.path, kLocalRotation, curve.bindingHash);
}

CurveBindingKey MakePositionCurveBindingKey(Vector3Curve& curve)
{
    return MakeTransformKey(curve.path, kLocalPosition, curve.bindingHash);
}

CurveBindingKey MakeScaleCurveBindingKey(Vector3Curve& curve)
{
    return MakeTransformKey(curve.path, kLocalScale, curve.bindingHash);
}

CurveBindingKey MakeCurveBindingKey(FloatCurve& curve)
{
    CurveBindingKey key;
    key.path = curve.path.c_str();
    key.classID = curve.classID;
    key.attribute = curve.attribute.c_str();
    key.script = curve.script;
    if (curve.bindingHash == 0)
        curve.bindingHash = FloatCurveKeyHash(key.path, key.classID, key.attribute);
    key.hash = curve.bindingHash;
    return key;
}

CurveBindingKeyTable::CurveBindingKeyTable()
{
    // m_Keys leads from slot to key and m_Slots from key to slot; every change must keep the two
    // in step. The reserved room only avoids early growth and is no limit.
    m_Keys.reserve(1024);
    m_Slots.reserve(1024);
}

int CurveBindingKeyTable::Insert(const CurveBindingKey& key)
{
    // The size before the push is the new key's slot. For a key already present emplace changes
    // nothing and returns the old entry, so curves with the same target share one slot.
    auto inserted = m_Slots.emplace(key, int(m_Keys.size()));
    if (inserted.second)
        m_Keys.push_back(key);
    return inserted.first->second;
}

int CurveBindingKeyTable::Find(const CurveBindingKey& key) const
{
    auto found = m_Slots.find(key);
    return found != m_Slots.end() ? found->second : -1;
}

// Keys A, B, C with flags true, false, true end as A in slot 0 and C in slot 1. Slot numbers
// handed out earlier are stale afterwards. A slot past the end of keep counts as false.
void CurveBindingKeyTable::EraseAndRenumber(const std::vector<bool>& keep)
{
    std::vector<CurveBindingKey> kept;
    // Emptied first, since emplace would leave an old slot number in place.
    m_Slots.clear();
    for (std::size_t slot = 0; slot < m_Keys.size(); ++slot)
    {
        if (slot < keep.size() && keep[slot])
        {
            m_Slots.emplace(m_Keys[slot], int(kept.size()));
            kept.push_back(m_Keys[slot]);
        }
    }
    m_Keys.swap(kept);
}

Orvex::Material* GetBoundMaterial(const MaterialBinding& binding)
{
    // Unsigned: every index at or past the count writes nothing.
    if (binding.renderer == nullptr || binding.materialIndex >= UInt32(binding.renderer->GetMaterialCount()))
        return nullptr;
    return binding.renderer->GetAndAssignInstantiatedMaterial(int(binding.materialIndex), false);
}

// The caller must pass the entry that bound.targetIndex names in the material-binding list; the
// index is not looked at here.
void SetBoundMaterialValue(const MaterialBinding& binding, const BoundCurve& bound, float value)
{
    Orvex::Material* material = GetBoundMaterial(binding);
    if (material == nullptr)
        return;
    // Only the colour and scale/offset cases use the component; the two float kinds carry 0.
    const int component = GetBindingComponent(bound.targetType);
    switch (GetBindingKind(bound.targetType))
    {
    case kBindMaterialFloat:
        material->SetFloat(bound.property, value);
        break;
    case kBindMaterialColor:
        material->SetColorIndexed(bound.property, component, value);
        break;
    case kBindMaterialTexEnvFloat:
        material->SetTexEnvFloat(bound.property, value);
        break;
    case kBindMaterialScaleOffset:
        material->SetTextureScaleOffsetComponent(bound.property, component, value);
        break;
    default:
        break;
    }
}

// Defined here, where TypeTree is complete: the header only declares it, and destroying the
// unique_ptr values of m_TypeTrees needs the full type.
AnimationBinder::AnimationBinder() = default;
AnimationBinder::~AnimationBinder() = default;

AnimationBinder& GetAnimationBinder()
{
    if (gAnimationBinder == nullptr)
        gAnimationBinder = new AnimationBinder();
    return *gAnimationBinder;
}

void AnimationBinder::CleanupClass()
{
    // Deleting null does nothing, so the call also works when no binder was made.
    delete gAnimationBinder;
    gAnimationBinder = nullptr;
}

const TypeTree& AnimationBinder::GetCachedTypeTree(Object& object)
{
    // Per the object's own class: a tree holds the byte offsets of one
    // layout, and a curve's class may name a base of several.
    std::unique_ptr<TypeTree>& tree = m_TypeTrees[object.GetClassID()];
    // The lookup has just added a null entry for a new class. The tree itself lives on the heap,
    // so references returned earlier survive growth of the map.
    if (tree == nullptr)
    {
        tree = std::make_unique<TypeTree>();
        GenerateTypeTree(object, *tree);
    }
    return *tree;
}

// On failure bound stays cleared, because each path writes its results only after its last check.
// targetObject is left to BindCurve.
bool AnimationBinder::CalculateTarget(int classID, Object& object, const char* attribute, BoundCurve& bound)
{
    bound.targetPointer = nullptr;
    bound.targetIndex = 0;
    bound.targetType = kUnbound;
    bound.property = FastPropertyName();
    // A Transform attribute other than the three pose names falls through to the type tree below.
    if (classID == kClassIDTransform)
    {
        Transform& transform = static_cast<Transform&>(object);
        if (std::strcmp(attribute, kLocalPosition) == 0)
        {
            bound.targetPointer = transform.GetLocalPositionField();
            bound.targetType = kBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, kLocalScale) == 0)
        {
            bound.targetPointer = transform.GetLocalScaleField();
            bound.targetType = kBindTransformScale;
            return true;
        }
        if (std::strcmp(attribute, kLocalRotation) == 0)
        {
            bound.targetPointer = transform.GetLocalRotationField();
            bound.targetType = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == kClassIDMaterial)
        return CalculateMaterialTarget(attribute, bound);

    // A field reached through the type tree.
    const bool isScript = IsDerivedFrom(&object, kClassIDMonoBehaviour);
    // Declared at this level because tree may refer to it until the function ends.
    TypeTree scriptTree;
    if (isScript)
        GenerateTypeTree(object, scriptTree);
    const TypeTree& tree = isScript ? scriptTree : GetCachedTypeTree(object);
    const TypeTree* node = FindTypeTreeChild(tree, attribute);
    if (node == nullptr)
        return false;
    const UInt32 type = FieldBindingType(*node);
    if (type == kUnbound)
        return false;
    // The offset counts from the start of the native object. Without one only scripts go on: a
    // cached tree may have been generated from another object of the class, so an address recorded
    // in it need not belong to this one.
    if (node->m_ByteOffset != -1)
        bound.targetPointer = reinterpret_cast<char*>(&object) + node->m_ByteOffset;
    else if (isScript)
    {
        // A managed field: its recorded address must lie inside the
        // behaviour's instance, which its pinned handle keeps in place.
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        MonoObject* instance = behaviour.GetInstance();
        if (instance == nullptr || node->m_DirectPtr == nullptr)
            return false;
        // The unsigned difference checks both ends at once. With the instance at 0x1000 and a size
        // of 0x40, a field at 0x1010 gives 0x10 and passes, 0x1040 gives 0x40 and fails, and
        // 0x0FF0 wraps to a huge value and fails too.
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(node->m_DirectPtr) - reinterpret_cast<std::uintptr_t>(instance);
        if (offset >= std::uintptr_t(GetScriptingClassInstanceSize(behaviour.GetClass())))
            return false;
        bound.targetPointer = node->m_DirectPtr;
    }
    else
        return false;
    bound.targetType = type;
    return true;
}

bool AnimationBinder::BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound)
{
    bound = BoundCurve();
    Transform* transform = key.path[0] == '\0' ? &root : root.FindRelativeTransformWithPath(key.path);
    if (transform == nullptr)
        return false;
    Orvex::GameObject* gameObject = transform->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    // A material is not a component of the game object, so its keys look up the Renderer. The
    // class ID still reaches CalculateTarget unchanged, which then reads the attribute as a
    // material property.
    Orvex::Component* component = key.classID == kClassIDMaterial
                                      ? gameObject->FindComponent(kClassIDRenderer)
                                      : FindComponentByScriptClass(*gameObject, ClassID(key.classID), key.script);
    if (component == nullptr)
        return false;
    if (!CalculateTarget(key.classID, *component, key.attribute, bound))
        return false;
    bound.targetObject = component;
    return true;
}

void AnimationBinder::BindCurves(CurveBindingKeyTable& table, Transform& root, BoundCurves& boundCurves,
                                 MaterialBindings& materialBindings, Transforms& topTransforms, int& changeMask)
{
    // The count before any key is erased. Failed keys are only flagged in the loop, so slot
    // numbers and the key reference taken from the table stay valid until it ends.
    const int count = table.GetCount();
    boundCurves.assign(std::size_t(count), BoundCurve());
    topTransforms.clear();
    changeMask = 0;
    // Marks left by an earlier bind would otherwise show up in topTransforms.
    WalkTransformHierarchy(
        root,
        [](Transform& transform)
        {
            transform.SetMarkFlags(0);
            return true;
        },
        [](Transform&) {});

    std::vector<bool> keep(std::size_t(count), true);
    bool erased = false;
    for (int slot = 0; slot < count; ++slot)
    {
        const CurveBindingKey& key = table.GetKey(slot);
        BoundCurve bound;
        if (!BindCurve(key, root, bound))
        {
            keep[std::size_t(slot)] = false;
            erased = true;
            continue;
        }
        // Curves on other components and on materials set no marks. A Transform key bound as a
        // plain field through the type tree sets the mark but no change bit.
        if (key.classID == kClassIDTransform)
        {
            static_cast<Transform*>(bound.targetObject)->SetMarkFlags(1);
            if (bound.targetType == kBindTransformRotation)
                changeMask |= 2;
            else if (bound.targetType == kBindTransformPosition)
                changeMask |= 1;
            else if (bound.targetType == kBindTransformScale)
                changeMask |= 8;
        }
        if (GetBindingKind(bound.targetType) >= kBindMaterialFloat)
        {
            // Curves on red and green of the same material of one renderer end with the same
            // index: the first adds the entry, the second finds it. The list is not emptied here,
            // so entries already in it are matched and keep their positions.
            Renderer* renderer = static_cast<Renderer*>(static_cast<Orvex::Component*>(bound.targetObject));
            std::size_t index = 0;
            while (index < materialBindings.size() && (materialBindings[index].materialIndex != bound.targetIndex ||
                                                       materialBindings[index].renderer != renderer))
                ++index;
            if (index == materialBindings.size())
                materialBindings.push_back(MaterialBinding{bound.targetIndex, renderer});
            // From here on the field is a position in materialBindings, no longer the material's
            // index on its renderer.
            bound.targetIndex = UInt32(index);
        }
        boundCurves[std::size_t(slot)] = bound;
    }

    if (erased)
    {
        // The table and boundCurves are packed with the same flags in the same order, so entry i
        // still belongs to key i. The copy loop runs over the old count, as the flags do.
        table.EraseAndRenumber(keep);
        BoundCurves kept;
        kept.reserve(std::size_t(table.GetCount()));
        for (int slot = 0; slot < count; ++slot)
            if (keep[std::size_t(slot)])
                kept.push_back(boundCurves[std::size_t(slot)]);
        boundCurves.swap(kept);
    }

    // Has to follow the binding loop, which sets the marks read here.
    WalkTransformHierarchy(
        root,
        [&topTransforms](Transform& transform)
        {
            // With an arm and the hand below it both marked, only the arm is listed, since false
            // keeps the walk from going further down.
            if (transform.GetMarkFlags() == 0)
                return true;
            topTransforms.push_back(&transform);
            return false;
        },
        [](Transform&) {});
}

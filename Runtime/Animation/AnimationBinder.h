#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MonoScript;
class Object;
class Renderer;
class Transform;
class TypeTree;
struct FloatCurve;
struct QuaternionCurve;
struct Vector3Curve;
namespace Orvex
{
class Material;
}

// The ELF hash of text, each character taken as a signed byte (bytes from
// 0x80 count as negative numbers).
UInt32 HashCurveName(const char* text);

// One distinct target of animation curves: a transform path below the
// animated root (empty: the root), the class of the component there, the
// attribute on it and, for script behaviours, the script class. The strings
// belong to the curves the key was made from.
struct CurveBindingKey
{
    const char* path = "";
    int classID = 0;
    const char* attribute = "";
    MonoScript* script = nullptr;
    // Never 0 or 1 for a key made by the functions below.
    int hash = 0;

    bool operator==(const CurveBindingKey& other) const;
};

// Keys of the clip's curve records. The hash is computed on first use and
// cached in the record's bindingHash (0: not computed yet). Transform curves
// hash H(path) ^ H(attribute) ^ 4, float curves H(path) ^ classID ^
// H(attribute); 0 and 1 become 2.
CurveBindingKey MakeCurveBindingKey(QuaternionCurve& curve);
CurveBindingKey MakePositionCurveBindingKey(Vector3Curve& curve);
CurveBindingKey MakeScaleCurveBindingKey(Vector3Curve& curve);
CurveBindingKey MakeCurveBindingKey(FloatCurve& curve);
int TransformCurveKeyHash(const char* path, const char* attribute);
int FloatCurveKeyHash(const char* path, int classID, const char* attribute);

struct CurveBindingKeyHasher
{
    std::size_t operator()(const CurveBindingKey& key) const { return std::size_t(UInt32(key.hash)); }
};

// The keys of one rebuild, each with its slot: slots count 0, 1, 2 ... in
// insertion order.
class CurveBindingKeyTable
{
public:
    CurveBindingKeyTable();

    // The key's slot; a new key takes the next one.
    int Insert(const CurveBindingKey& key);
    // -1 when the key is not in the table.
    int Find(const CurveBindingKey& key) const;
    int GetCount() const { return int(m_Keys.size()); }
    // The key of slot.
    const CurveBindingKey& GetKey(int slot) const { return m_Keys[std::size_t(slot)]; }
    // Removes the keys whose keep flag is false; the others keep their order
    // and are numbered again from 0.
    void EraseAndRenumber(const std::vector<bool>& keep);

private:
    std::vector<CurveBindingKey> m_Keys;
    std::unordered_map<CurveBindingKey, int, CurveBindingKeyHasher> m_Slots;
};

// Binding types: what a bound curve writes. Material types keep the kind in
// bits 0-3 and the component (0 to 3) in bits 28-31.
enum BindingType : UInt32
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindFloatToBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTexEnvFloat = 8,
    kBindMaterialScaleOffset = 9,
};
inline UInt32 GetBindingKind(UInt32 type)
{
    return type & 0xFu;
}
inline int GetBindingComponent(UInt32 type)
{
    return int(type >> 28);
}

// Where one curve writes. A field or transform binding writes at
// targetPointer; a material binding holds targetIndex instead: the material
// index as calculated, and in a component's bound-curve list the index of
// its entry in the material-binding list. The shader property is kept whole
// in property (interned IDs use all 32 bits, so the type word holds none).
struct BoundCurve
{
    void* targetPointer = nullptr;
    UInt32 targetIndex = 0;
    UInt32 targetType = kUnbound;
    FastPropertyName property;
    // Which active states drive the curve; filled by the state refresh.
    UInt32 stateMask = 0;
    // The component that holds the target: the Transform, the component with
    // the field, or the Renderer.
    Object* targetObject = nullptr;
};

// One material of one renderer that bound curves write; each pair occurs
// once in a material-binding list.
struct MaterialBinding
{
    UInt32 materialIndex = 0;
    Renderer* renderer = nullptr;
};

// The renderer's own copy of the material at the binding's index (made on
// first use), or null when the index is not below its material count.
Orvex::Material* GetBoundMaterial(const MaterialBinding& binding);
// Writes value into the property bound's material type names (float,
// colour component, texture-environment float or scale/offset component) of
// binding's material; nothing when GetBoundMaterial finds none.
void SetBoundMaterialValue(const MaterialBinding& binding, const BoundCurve& bound, float value);

// Resolves curve keys to places to write. One process-wide object (made on
// first use, freed at exit) with a cache of generated type trees per class;
// script behaviours' trees depend on the script and are never cached. Main
// thread only.
class AnimationBinder
{
public:
    typedef std::vector<BoundCurve> BoundCurves;
    typedef std::vector<MaterialBinding> MaterialBindings;
    typedef std::vector<Transform*> Transforms;

    AnimationBinder();
    ~AnimationBinder();

    // Binds every key of table below root into boundCurves (one per slot).
    // Keys that cannot be bound leave the table, and the survivors' slots are
    // numbered again in order. Transforms with bound curves get animated mark
    // 1 (the marks of the whole hierarchy are cleared first), topTransforms
    // receives the topmost marked transforms in depth-first order, and
    // changeMask the ORed change bits (1 position, 2 rotation, 8 scale).
    void BindCurves(CurveBindingKeyTable& table, Transform& root, BoundCurves& boundCurves,
                    MaterialBindings& materialBindings, Transforms& topTransforms, int& changeMask);
    // One key: false when its transform, component or target is missing.
    bool BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound);
    // The target of attribute on object, whose class the key names as
    // classID: transform pose fields, material properties (classID 21 on a
    // renderer) or float and bool fields through the type tree.
    bool CalculateTarget(int classID, Object& object, const char* attribute, BoundCurve& bound);

    // Frees the process-wide binder (class clean-up at exit).
    static void CleanupClass();

private:
    // The cached tree of object's class, generated on first use.
    const TypeTree& GetCachedTypeTree(Object& object);

    std::unordered_map<int, std::unique_ptr<TypeTree>> m_TypeTrees;
};

// The process-wide binder, made on first use.
AnimationBinder& GetAnimationBinder();

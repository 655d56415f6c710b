/*
 * Adds components to game objects and destroys components, game objects and other objects. A name
 * is resolved to a class or script and handed to AddComponent, which checks the request, adds
 * required components first by calling itself, and ends in AddComponentUnchecked, where the
 * component is produced, attached and initialised. Destruction enters through
 * DestroyObjectImmediate, at once or from a delayed call; a game object is handled in two passes,
 * telling parents first and freeing children first. Script code may run during these steps and
 * destroy the objects involved, so the code keeps instance IDs and looks them up again before
 * going on.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <string_view>
#include <vector>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
// The source name and the line numbers printed with this file's log entries.
const char* const kUtilityLogFile = "Runtime/Misc/GameObjectUtility";
// The numbers are fixed constants, so moving code around in here does not change what a log entry
// prints.
const int kRequiredComponentFailedLine = 176;
const int kScriptRequiredComponentFailedLine = 312;
const int kFirstNameFailedLine = 375;
const int kFurtherNameFailedLine = 383;
const int kImmediateDestructionDisabledLine = 940;
const int kScriptDestroyedTwiceLine = 955;
const int kComponentOfDestroyedGameObjectLine = 965;
const int kCannotRemoveComponentLine = 972;
const int kComponentRemovingFailedLine = 1010;
const int kGameObjectDestroyedTwiceLine = 1029;
const int kAssetBundleLine = 1041;

const char* const kEngineNamespace = "OrvexEngine";
// The dot is part of the prefix that AddComponentByName cuts off, while the namespace above is
// compared whole and therefore has none.
constexpr std::string_view kEngineNamePrefix = "OrvexEngine.";
const char* const kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void LogUtilityError(const std::string& message, int line, InstanceID instanceID)
{
    LogMessageString(message, 0, kUtilityLogFile, line, kLogEngineError, instanceID, 0);
}

// Callers that don't want the reason pass null. On success nothing is written through here, so a
// caller's string keeps its earlier text unless the function clears it itself.
void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

bool IsScriptBehaviour(const Object& object)
{
    return IsDerivedFrom(&object, kClassIDMonoBehaviour);
}

const char* ClassName(ClassID classID)
{
    return Object::ClassIDToString(classID).c_str();
}

bool IsComponentClass(ClassID classID)
{
    return IsDerivedFromClassID(classID, kClassIDComponent);
}

// A class without a record counts as not abstract; AddComponent then lets it through to
// AddComponentUnchecked, which reports it if it cannot be produced.
bool IsAbstractClass(ClassID classID)
{
    const Object::ClassRecord* record = Object::ClassIDToRecord(classID);
    return record != nullptr && record->isAbstract;
}

// The reason a script cannot be added, or empty when its class is usable.
std::string CheckScriptForAdding(Object* script)
{
    // Without a scripting host no script can be looked at, so that case gets the same answer as a
    // null script.
    ScriptingHostInterface* host = GetScriptingHost();
    if (script == nullptr || host == nullptr)
        return "Can't add script behaviour because the script couldn't be found.";

    const char* name = script->GetName();
    const int scriptType = host->GetScriptType(script);
    // Tested ahead of the general branch, whose last return would otherwise report a missing class
    // as one that does not derive from MonoBehaviour.
    if (scriptType == kScriptTypeClassNotFound)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                      "defined in the script!",
                      name);
    // Every path in this block returns. The order picks the message when several reasons hold: an
    // editor script that is also abstract is reported as an editor script.
    if (scriptType != kScriptTypeMonoBehaviourDerived)
    {
        if (host->IsEditorScript(script))
            return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs "
                          "to be outside the 'Editor' folder.",
                          name);
        if (scriptType == kScriptTypeNotInitialized)
            return Format("Script %s has not finished compilation yet. Please wait until compilation of the script "
                          "has finished and try again.",
                          name);
        if (scriptType == kScriptTypeClassIsAbstract)
        {
            // An interface arrives here with the abstract script type, so the class itself has to
            // be asked to tell the two apart. When the class is null the abstract message is used.
            ScriptingClassPtr klass = host->GetScriptClass(script);
            if (klass != nullptr && host->IsInterfaceClass(klass))
                return Format("Can't add script behaviour %s. The script can't be an interface!", name);
            return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
        }
        return Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }

    // A script of the right type may still have no class. Refusing it here means AddComponent can
    // pass the class on without testing it again.
    ScriptingClassPtr klass = host->GetScriptClass(script);
    if (klass == nullptr)
        return Format("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name);
    if (host->IsGenericClass(klass))
        return Format("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name);
    return std::string();
}

// Adds what the script class declares it requires. A class that cannot be
// added is logged and skipped; the script's own add goes on.
void AddScriptRequiredComponents(GameObject& gameObject, ScriptingClassPtr scriptClass)
{
    // No host, or a false answer from GetRequiredComponents, means there is nothing to add and is
    // not an error.
    ScriptingHostInterface* host = GetScriptingHost();
    std::vector<ScriptingClassPtr> requiredClasses;
    if (host == nullptr || !host->GetRequiredComponents(scriptClass, requiredClasses))
        return;

    // The component list is searched afresh for each required class, because an earlier add can
    // bring in a later one. If the script requires A and B, and A itself requires B, then B is
    // found present on its turn and not added twice.
    for (ScriptingClassPtr required : requiredClasses)
    {
        if (required == nullptr)
            continue;
        bool satisfied = false;
        for (int i = 0; i < gameObject.GetComponentCount() && !satisfied; ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            // A component of a subclass satisfies the requirement too, as IsComponentOfScriptClass
            // accepts the same class or one derived from it.
            satisfied = component != nullptr && IsComponentOfScriptClass(*component, required);
        }
        if (satisfied)
            continue;

        ClassID classID = kClassIDNone;
        Object* requiredScript = nullptr;
        const std::string classNamespace = host->GetClassNamespace(required);
        const ClassID nativeClassID = Object::StringToClassID(host->GetClassName(required));
        // All three conditions must hold for the native route. A script class that merely shares
        // its name with an engine component lives in another namespace and so takes the script
        // route below.
        if (StrICmp(classNamespace.c_str(), kEngineNamespace) == 0 && nativeClassID != kClassIDNone &&
            IsComponentClass(nativeClassID))
            classID = nativeClassID;
        else
        {
            // A script that already exists for the class is preferred; one is created only when
            // the search finds none.
            requiredScript = host->FindScriptByClass(required);
            if (requiredScript == nullptr)
                requiredScript = host->CreateScriptForClass(required);
            // Passed over without a log entry, unlike a failed add below.
            if (requiredScript == nullptr)
                continue;
            classID = kClassIDMonoBehaviour;
        }

        // A fresh string for each class, so an entry cannot show the reason left by the class
        // before it.
        std::string error;
        if (!CanAddRequiredComponentClass(gameObject, classID, &error) ||
            AddComponent(gameObject, classID, requiredScript, &error) == nullptr)
            LogUtilityError(error, kScriptRequiredComponentFailedLine, gameObject.GetInstanceID());
    }
}

// Parent before children: marks every game object of the hierarchy as being
// destroyed and tells it and its components. A game object already being
// destroyed below the first (reached twice, or by an outer destruction) is
// skipped with its children. Fills deleteOrder with the game objects told,
// children (in child order) before their father: the order of the delete
// pass. The hierarchy cannot change under a game object once it is marked
// (re-parenting refuses), so the order still holds when the pass runs.
void WillDestroyGameObjectHierarchy(GameObject& gameObject, std::vector<InstanceID>& deleteOrder)
{
    // The root is told here and not in the walk, so a game object without a Transform is told as
    // well.
    gameObject.WillDestroyGameObject();
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
    {
        deleteOrder.push_back(gameObject.GetInstanceID());
        return;
    }
    // The first function runs on entering a Transform, and false keeps the walk out of its
    // children; the second runs on leaving it. For a root R with children A and B, where A has a
    // child C, the calls go to R, A, C, B and deleteOrder becomes C, A, B, R.
    WalkTransformHierarchy(
        *transform,
        [transform](Transform& visited)
        {
            // The root is already marked as being destroyed, so without this exception the test
            // below would end the walk at its first step.
            if (&visited == transform)
                return true;
            GameObject* childGameObject = visited.GetGameObjectPtr();
            // The leave function uses the game object pointer without a test, so Transforms that
            // have no game object must be turned away here.
            if (childGameObject == nullptr || childGameObject->IsDestroying())
                return false;
            childGameObject->WillDestroyGameObject();
            return true;
        },
        [transform, &gameObject, &deleteOrder](Transform& visited)
        {
            deleteOrder.push_back(&visited == transform ? gameObject.GetInstanceID()
                                                        : visited.GetGameObjectPtr()->GetInstanceID());
        });
}

// Frees the game object's components in list order (each once, also when a
// damaged list names one twice), then the game object.
void DeleteGameObject(GameObject& gameObject)
{
    // Resolved before anything is freed, so no freed component is read.
    std::vector<Component*> components;
    components.reserve(std::size_t(gameObject.GetComponentCount()));
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && std::find(components.begin(), components.end(), component) == components.end())
            components.push_back(component);
    }
    for (Component* component : components)
        DestroySingleObject(component);
    DestroySingleObject(&gameObject);
}

// Children before parent, in the order the will-destroy pass recorded. Each
// game object is looked up again: one freed meanwhile is skipped.
void DeleteGameObjectHierarchy(const std::vector<InstanceID>& deleteOrder)
{
    // The list holds IDs and not pointers because freeing one game object may take others with it.
    // The class is checked before the cast, since an ID alone does not say what kind of object it
    // stands for.
    for (InstanceID instanceID : deleteOrder)
    {
        Object* object = Object::LookupInstanceID(instanceID);
        if (object != nullptr && IsDerivedFrom(object, kClassIDGameObject))
            DeleteGameObject(*static_cast<GameObject*>(object));
    }
}

// Whether the object behind the ID is still the given one.
bool StillExists(InstanceID instanceID, const Object* object)
{
    // Compares addresses and never reads through object, so it may be called with a pointer whose
    // object has been freed.
    return Object::LookupInstanceID(instanceID) == object;
}
} // namespace

// Adding -------------------------------------------------------------------------

Component* AddComponent(GameObject& gameObject, ClassID classID, Object* script, std::string* error)
{
    // The first three checks refuse before anything on the game object has changed. From the
    // required components on, a refusal leaves in place whatever has been added by then, so a null
    // result does not mean the game object is untouched.
    const char* className = ClassName(classID);
    if (!IsComponentClass(classID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", className));
        return nullptr;
    }
    if (gameObject.CountDerivedComponents(classID) != 0 && !AllowsMultipleComponents(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               className, gameObject.GetName()));
        return nullptr;
    }
    // Both conditions are needed: a game object with the flag that is not persistent still accepts
    // components.
    if ((gameObject.GetHideFlags() & kNotEditable) != 0 && gameObject.IsPersistent())
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                               "only be modified through an AssetPostprocessor.",
                               className, gameObject.GetName()));
        return nullptr;
    }

    // A copy: adding a required class may itself consult the table.
    const std::vector<ClassID> requiredClasses = FindRequiredComponents(classID);
    // Each required class goes through AddComponent itself, so its own requirements come first. If
    // A requires B and B requires C, they are added in the order C, B, A; if A also requires C,
    // that one is then found present and skipped.
    for (ClassID requiredClassID : requiredClasses)
    {
        if (gameObject.CountDerivedComponents(requiredClassID) != 0)
            continue;
        std::string requiredError;
        // The abstract check comes first because its message names the derived classes to choose
        // from; AddComponent would refuse the same class only after adding that class's own
        // requirements.
        if (!CanAddRequiredComponentClass(gameObject, requiredClassID, &requiredError) ||
            AddComponent(gameObject, requiredClassID, nullptr, &requiredError) == nullptr)
        {
            // The reason is logged against the game object and is not copied to the caller's
            // error.
            LogUtilityError(requiredError, kRequiredComponentFailedLine, gameObject.GetInstanceID());
            return nullptr;
        }
    }

    if (classID == kClassIDMonoBehaviour)
    {
        // The script is checked before its declared requirements are looked at, so a refused
        // script adds none of them.
        const std::string scriptError = CheckScriptForAdding(script);
        if (!scriptError.empty())
        {
            SetError(error, scriptError);
            return nullptr;
        }
        // The host and the class need no null test here, because CheckScriptForAdding returns a
        // message when either is missing.
        AddScriptRequiredComponents(gameObject, GetScriptingHost()->GetScriptClass(script));
    }

    if (IsAbstractClass(classID))
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                               "is derived from '%s' instead.",
                               className, className));
        return nullptr;
    }
    return AddComponentUnchecked(gameObject, classID, script, error);
}

// Refuses only abstract classes, since these cannot be produced and the choice among their derived
// classes belongs to the user. With two derived classes A and B the message lists 'A' or 'B', each
// in quotes.
bool CanAddRequiredComponentClass(GameObject& gameObject, ClassID classID, std::string* error)
{
    if (!IsAbstractClass(classID))
        return true;

    std::vector<ClassID> concrete;
    Object::FindAllDerivedClasses(classID, concrete, true);
    std::string classList;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            classList += " or ";
        classList += "'" + Object::ClassIDToString(concrete[i]) + "'";
    }
    SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                           classList.c_str(), gameObject.GetName()));
    return false;
}

// Repeats none of AddComponent's checks for duplicates, requirements, abstract classes or unusable
// scripts; callers must have settled those. The component is attached before it gets its script
// and before AfterLoad, so script code that runs in those steps already finds it on its game
// object.
Component* AddComponentUnchecked(GameObject& gameObject, ClassID classID, Object* script, std::string* error)
{
    // Only a component may enter the list.
    Object* produced =
        IsComponentClass(classID) ? Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
    // A class that is not a component and a class that fails to be produced both end here with the
    // same message.
    if (produced == nullptr)
    {
        SetError(error,
                 Format("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);

    component->Reset();
    gameObject.AddComponentInternal(component);
    // A script's Awake, OnEnable or Reset may destroy the component or its
    // game object: stop at the first step that finds it gone.
    const InstanceID componentID = component->GetInstanceID();
    // The ID is taken while the component is known to exist, because it could not be read from a
    // freed one. The lambda compares only the pointer's value.
    const auto stillAlive = [&] { return Object::IDToPointer(componentID) == component; };
    // The script is set ahead of the second Reset, ResetFull and AfterLoad, since a behaviour must
    // know its script before its data is read.
    if (IsScriptBehaviour(*component))
    {
        if (ScriptingHostInterface* host = GetScriptingHost())
            host->SetBehaviourScript(component, script);
        if (!stillAlive())
            return nullptr;
    }
    component->Reset();
    component->ResetFull();
    if (!stillAlive())
        return nullptr;
    component->AfterLoad(kAfterLoadInstantiateOrCode);
    // A null returned because the component is gone leaves error as it was, unlike the failure to
    // produce it above.
    return stillAlive() ? component : nullptr;
}

// Native component classes win over scripts of the same name. A null name is treated as an empty
// one.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    if (name == nullptr)
        name = "";
    // Moves the pointer forward within the caller's string, so "OrvexEngine.Light" is looked up as
    // "Light" and nothing is copied. The prefix is removed once.
    if (BeginsWith(name, kEngineNamePrefix))
        name += kEngineNamePrefix.size();

    const ClassID classID = Object::StringToClassID(name);
    // A native class that is not a component does not end the search: a script with that name may
    // still be found below. Its class ID is used again at the end to choose the message.
    if (classID != kClassIDNone && IsComponentClass(classID))
        return AddComponent(gameObject, classID, nullptr, error);

    ScriptingHostInterface* host = GetScriptingHost();
    if (Object* script = host != nullptr ? host->FindScriptByClassName(name) : nullptr)
        return AddComponent(gameObject, kClassIDMonoBehaviour, script, error);

    if (classID == kClassIDNone)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

// A name that cannot be added is logged and the next one is tried, but a null name ends the list,
// and names after it are ignored. The first name logs under a different line number from the rest.
void AddComponentsByName(GameObject& gameObject, std::initializer_list<const char*> names)
{
    std::string error;
    bool first = true;
    for (const char* name : names)
    {
        if (name == nullptr)
            return;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            LogUtilityError(error, first ? kFirstNameFailedLine : kFurtherNameFailedLine, gameObject.GetInstanceID());
        first = false;
    }
}

// Brings both kinds of component to a scripting class before comparing: a behaviour through its
// script, a native component through its class ID. A component with no such class, such as a
// behaviour without a script, matches nothing. The test runs one way: a derived class counts as
// its base, not the reverse.
bool IsComponentOfScriptClass(Component& component, ScriptingClassPtr klass)
{
    ScriptingHostInterface* host = GetScriptingHost();
    if (host == nullptr || klass == nullptr)
        return false;
    ScriptingClassPtr componentClass = IsScriptBehaviour(component)
                                           ? host->GetBehaviourScriptClass(&component)
                                           : host->ClassIDToScriptingClass(component.GetClassID());
    return componentClass != nullptr && host->IsSubclassOrSame(componentClass, klass);
}

// Removing -----------------------------------------------------------------------

std::string GetComponentDisplayName(Component& component)
{
    // A behaviour whose script is named Door gives "Door (Script)". Without a host or a script it
    // falls through to the native class name.
    if (IsScriptBehaviour(component))
    {
        ScriptingHostInterface* host = GetScriptingHost();
        if (Object* script = host != nullptr ? host->GetBehaviourScript(&component) : nullptr)
            return std::string(script->GetName()) + " (Script)";
    }
    return component.GetClassName();
}

// Refuses without touching error when the component has no game object or is not in its list; the
// other refusals set a reason, and success clears it.
bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    if (component.GetClassID() == kClassIDTransform)
    {
        SetError(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                        "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    ScriptingHostInterface* host = GetScriptingHost();
    const ClassID removedClassID = component.GetClassID();
    // Stays null for a native component, which is counted by class ID instead.
    ScriptingClassPtr removedScriptClass =
        host != nullptr && IsScriptBehaviour(component) ? host->GetBehaviourScriptClass(&component) : nullptr;

    std::string dependents;
    int sameKind = 0;
    auto appendDependent = [&dependents](const std::string& name)
    {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };

    // One pass collects who needs the component and counts components of its kind, itself
    // included. With one dependent and two components of the kind, sameKind is 2 and removal is
    // allowed; with just the one it is 1 and the dependent is named in the refusal.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const ClassID classID = gameObject->GetComponentClassIDAtIndex(i);
        const std::vector<ClassID>& required = FindRequiredComponents(classID);
        if (std::find(required.begin(), required.end(), removedClassID) != required.end())
            appendDependent(Object::ClassIDToString(classID));

        // Behaviours share one native class ID, so equal IDs would not make them the same kind;
        // they are counted by script class further down.
        if (classID != kClassIDMonoBehaviour)
        {
            sameKind += classID == removedClassID ? 1 : 0;
            continue;
        }

        Component* other = gameObject->GetComponentPtrAtIndex(i);
        ScriptingClassPtr scriptClass =
            host != nullptr && other != nullptr ? host->GetBehaviourScriptClass(other) : nullptr;
        if (scriptClass == nullptr)
            continue;
        std::vector<ScriptingClassPtr> scriptRequired;
        host->GetRequiredComponents(scriptClass, scriptRequired);
        for (ScriptingClassPtr requiredClass : scriptRequired)
        {
            if (requiredClass != nullptr && IsComponentOfScriptClass(component, requiredClass))
                appendDependent(host->GetClassName(scriptClass) + " (Script)");
        }
        if (scriptClass == removedScriptClass)
            ++sameKind;
    }

    // Another component of the same kind stays to satisfy the dependents.
    if (dependents.empty() || sameKind > 1)
    {
        if (error != nullptr)
            error->clear();
        return true;
    }
    SetError(error, Format("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                           dependents.c_str()));
    return false;
}

// Destroying ---------------------------------------------------------------------

void DestroyObjectImmediate(Object* object, bool force)
{
    // Tested before object is looked at, so in a physics callback even a null is logged, with ID
    // 0. Outside of one a null is ignored.
    if (IsInsidePhysicsCallbacks())
    {
        LogUtilityError("Destroying object immediately is not permitted during physics trigger and contact callbacks. "
                        "You must use Destroy instead.",
                        kImmediateDestructionDisabledLine, object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    if (object == nullptr)
        return;

    if (IsDerivedFrom(object, kClassIDComponent))
    {
        Component& component = *static_cast<Component*>(object);
        if (IsScriptBehaviour(component))
        {
            ScriptingHostInterface* host = GetScriptingHost();
            if (host != nullptr && host->IsBehaviourBeingDestroyed(&component))
            {
                LogUtilityError(kDestroyedMultipleTimes, kScriptDestroyedTwiceLine, 0);
                return;
            }
        }

        GameObject* gameObject = component.GetGameObjectPtr();
        // With no game object there is no list to leave and nobody to depend on the component, so
        // the removal check is skipped; CanRemoveComponent would refuse it.
        if (gameObject == nullptr)
        {
            component.WillDestroyComponent();
            DestroySingleObject(&component);
            return;
        }
        // The delete pass of the running destruction frees this component along with its game
        // object, so it must not be freed here as well.
        if (gameObject->IsDestroying())
        {
            LogUtilityError(kDestroyedMultipleTimes, kComponentOfDestroyedGameObjectLine, 0);
            return;
        }
        // Force skips only the Transform and dependents check. The refusals above apply to forced
        // calls too.
        if (!force)
        {
            std::string error;
            if (!CanRemoveComponent(component, &error))
            {
                LogUtilityError(error, kCannotRemoveComponentLine, component.GetInstanceID());
                return;
            }
        }

        // The receivers of these calls may destroy the component themselves.
        const InstanceID instanceID = component.GetInstanceID();
        if (gameObject->IsActive())
        {
            component.Deactivate(Orvex::kWillDestroySingleComponentDeactivate);
            if (!StillExists(instanceID, &component))
                return;
        }
        component.WillDestroyComponent();
        if (!StillExists(instanceID, &component))
            return;

        // The game object and index are read again because the calls above may have changed them:
        // if an earlier list entry was removed, index 3 is now 2.
        gameObject = component.GetGameObjectPtr();
        const int index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
        // The entry leaves the list before the component is freed, so the game object is not left
        // pointing at it. If no entry is found, that is logged and the component is freed all the
        // same.
        if (index != -1)
            gameObject->RemoveComponentAtIndex(index);
        else
            LogUtilityError("Component Removing internal failure", kComponentRemovingFailedLine, 0);
        DestroySingleObject(&component);
        return;
    }

    if (IsDerivedFrom(object, kClassIDGameObject))
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Reached when a receiver of the will-destroy calls destroys the same game object again;
        // the outer call goes on to free it.
        if (gameObject.IsDestroying())
            LogUtilityError(kDestroyedMultipleTimes, kGameObjectDestroyedTwiceLine, 0);
        else
            DestroyGameObjectHierarchy(gameObject);
        return;
    }

    // Must stand before the general case below, which would free the bundle like a plain object.
    if (IsDerivedFrom(object, kClassIDAssetBundle))
    {
        LogUtilityError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                        "asset bundle.",
                        kAssetBundleLine, object->GetInstanceID());
        return;
    }

    DestroySingleObject(object);
}

// The whole hierarchy is told before the delete pass begins, and that pass works from the recorded
// IDs alone.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    std::vector<InstanceID> deleteOrder;
    WillDestroyGameObjectHierarchy(gameObject, deleteOrder);
    // Only the root is detached. Its father stays alive and must not keep a child that is about to
    // be freed, while the fathers further down go in the same pass.
    if (Transform* transform = gameObject.QueryTransform())
        transform->RemoveFromParent();
    DeleteGameObjectHierarchy(deleteOrder);
}

// Destroys without force, so the removal checks are made when the delay is over and not when
// destruction was requested.
void DestroyObjectDelayedCallback(Object* target, void* /*userData*/)
{
    DestroyObjectImmediate(target, false);
}

// Hands over the ID and not the pointer, so the object may be destroyed by other means during the
// delay. A null object is passed on as ID 0.
void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(&DestroyObjectDelayedCallback, object != nullptr ? object->GetInstanceID() : 0, delay, nullptr, 0.0F,
                nullptr, kDelayedCallModeDefault);
}

// Frees at once, without will-destroy calls, removal checks or any handling of children or the
// father. The ID table stays locked from the first look-up to the last delete.
void DeleteGameObjectAndComponentsLocked(GameObject& gameObject)
{
    Object::LockIDTable();
    for (const GameObject::ComponentPair& pair : gameObject.GetComponentContainerInternal())
    {
        // Only components that are in memory: nothing is loaded here.
        Object* component = pair.component.IsResolved() ? static_cast<Component*>(pair.component)
                                                        : Object::LookupInstanceID(pair.component.GetInstanceID());
        DeleteObjectWithLabel(component);
    }
    // Freed last because the loop above is reading the component list it owns.
    DeleteObjectWithLabel(&gameObject);
    Object::UnlockIDTable();
}

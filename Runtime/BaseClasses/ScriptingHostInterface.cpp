/*
 * Supplies the fallback answers for a host that implements just the pure virtual functions, and
 * keeps the pointer to the installed host. Apart from the script type, the class comparison and
 * the unload permission, queries answer null, false or an empty string, and actions do nothing. A
 * host overrides the functions it has real answers for. The installed pointer starts as null, and
 * replacing it does not delete the earlier host.
 */
#include "Runtime/BaseClasses/ScriptingHostInterface.h"

static ScriptingHostInterface* gScriptingHost = nullptr;

ScriptingHostInterface::~ScriptingHostInterface() = default;

int ScriptingHostInterface::GetScriptType(Object* /*script*/)
{
    return kScriptTypeClassNotFound;
}

bool ScriptingHostInterface::IsEditorScript(Object* /*script*/)
{
    return false;
}

ScriptingClassPtr ScriptingHostInterface::GetScriptClass(Object* /*script*/)
{
    return nullptr;
}

std::string ScriptingHostInterface::GetScriptClassName(Object* /*script*/)
{
    return std::string();
}

Object* ScriptingHostInterface::GetBehaviourScript(Object* /*behaviour*/)
{
    return nullptr;
}

ScriptingClassPtr ScriptingHostInterface::GetBehaviourScriptClass(Object* /*behaviour*/)
{
    return nullptr;
}

bool ScriptingHostInterface::IsBehaviourBeingDestroyed(Object* /*behaviour*/)
{
    return false;
}

void ScriptingHostInterface::SetBehaviourScript(Object* /*behaviour*/, Object* /*script*/)
{
}

Object* ScriptingHostInterface::CreateScriptForClass(ScriptingClassPtr /*klass*/)
{
    return nullptr;
}

std::string ScriptingHostInterface::GetClassName(ScriptingClassPtr /*klass*/)
{
    return std::string();
}

std::string ScriptingHostInterface::GetClassNamespace(ScriptingClassPtr /*klass*/)
{
    return std::string();
}

bool ScriptingHostInterface::IsInterfaceClass(ScriptingClassPtr /*klass*/)
{
    return false;
}

bool ScriptingHostInterface::IsGenericClass(ScriptingClassPtr /*klass*/)
{
    return false;
}

bool ScriptingHostInterface::IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // Without inheritance data, identity is the one relation that can be told. The null test keeps
    // two null classes from counting as a match.
    return klass != nullptr && klass == base;
}

ScriptingClassPtr ScriptingHostInterface::ClassIDToScriptingClass(ClassID /*classID*/)
{
    return nullptr;
}

bool ScriptingHostInterface::GetRequiredComponents(ScriptingClassPtr /*klass*/, std::vector<ScriptingClassPtr>& out)
{
    // Emptied although nothing is added: a caller that reuses its vector would otherwise take the
    // classes of an earlier query for this one's.
    out.clear();
    return false;
}

Object* ScriptingHostInterface::FindScriptByClass(ScriptingClassPtr /*klass*/)
{
    return nullptr;
}

Object* ScriptingHostInterface::FindScriptByClassName(const std::string& /*className*/)
{
    return nullptr;
}

void ScriptingHostInterface::FullManagedCollection()
{
}

void ScriptingHostInterface::ClearCachedGUILayouts()
{
}

void ScriptingHostInterface::RebuildMonoInstance(Object* /*behaviour*/)
{
}

bool ScriptingHostInterface::WillUnloadBehaviour(Object* /*behaviour*/)
{
    // True lets the unload go ahead; this default has no managed instance to consult.
    return true;
}

ScriptingHostInterface* GetScriptingHost()
{
    return gScriptingHost;
}

void SetScriptingHost(ScriptingHostInterface* host)
{
    gScriptingHost = host;
}

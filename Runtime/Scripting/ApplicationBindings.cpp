// Bindings of OrvexEngine.Application: the running player, level loading,
// folders, versions, frame rate, quitting, screenshots, the scripts' log
// callback and user authorization.
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"
#include "Runtime/Utilities/Version.h"

#include <cstdlib>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// The player is a phone player: never the editor or a web player.
constexpr int kPlatformIPhonePlayer = 8;

// Null until SetApplicationOpenURLFunction is called; OpenURLBinding then does nothing.
ApplicationOpenURLFunction gOpenURL = nullptr;

int GetPlatform()
{
    return kPlatformIPhonePlayer;
}

// Shared by the script properties with a fixed answer of no: isEditor, isWebPlayer and
// webSecurityEnabled. Changing the result changes all three.
MonoBoolean ReturnFalse()
{
    return 0;
}

MonoString* GetWebSecurityHostUrl()
{
    return CreateScriptingStringOrEmpty("");
}

// Nothing is streamed by this player, so there is no byte count to report.
int GetStreamedBytes()
{
    return 0;
}

// Every level is part of the build.
float GetStreamProgressForLevelByName(MonoString*)
{
    // The name is not looked at, so an unknown level also reports full progress. The variant by
    // index does check and returns 0 for a level outside the build.
    return 1.0F;
}

// The one range test behind both index-based level queries. With 3 levels, 0 to 2 are in the
// build; -1 and 3 are not.
bool IsLevelInBuild(int level)
{
    return level >= 0 && level < GetLevelCount();
}

float GetStreamProgressForLevel(int level)
{
    return IsLevelInBuild(level) ? 1.0F : 0.0F;
}

// Since nothing has to be downloaded first, being loadable is the same as being in the build.
MonoBoolean CanStreamedLevelBeLoaded(int level)
{
    return IsLevelInBuild(level) ? 1 : 0;
}

MonoBoolean CanStreamedLevelBeLoadedByName(MonoString* name)
{
    const std::string levelName = MonoStringToUTF8(name);
    BuildSettings* settings = GetBuildSettingsIfExists();
    // Two sources are tried in turn: the level list of the build settings, where -1 means not
    // found, and then IsBuildPlayerStream. Missing settings are not an error and just lead to the
    // second test.
    if (settings != nullptr && settings->GetLevelIndex(levelName) != -1)
        return 1;
    return IsBuildPlayerStream(levelName) ? 1 : 0;
}

// Native bools are written out as 1 or 0 here and below because MonoBoolean is a byte type, not a
// C++ bool.
MonoBoolean GetIsPlaying()
{
    return IsWorldRunning() ? 1 : 0;
}

MonoBoolean GetIsLoadingLevel()
{
    // Uses the lookup that may give null, so a script can ask before a preload manager exists and
    // is told that nothing is loading.
    PreloadManager* preload = GetPreloadManagerIfExists();
    return preload != nullptr && preload->IsLoadingOrQueued() ? 1 : 0;
}

// The suffix in this and similar names matters: a function called GetLevelCount in this namespace
// would be found before the global one, and the call in its body would call itself.
int GetLevelCountBinding()
{
    return GetLevelCount();
}

int GetLoadedLevelBinding()
{
    return GetLoadedLevel();
}

MonoString* GetLoadedLevelNameBinding()
{
    return CreateScriptingStringFromStdString(GetLoadedLevelName());
}

MonoString* GetOrvexVersion()
{
    return CreateScriptingStringOrEmpty(kOrvexReleaseString);
}

int GetBuildOrvexVersion()
{
    BuildSettings* settings = GetBuildSettingsIfExists();
    // Returns 0 when there are no build settings, which a script comparing versions sees as older
    // than any positive version number.
    return settings != nullptr ? settings->GetNumericVersion() : 0;
}

// Turns a version text into a number, so a script can compare it with GetBuildOrvexVersion
// numerically and not as text.
int GetNumericOrvexVersion(MonoString* version)
{
    return int(GetNumericVersion(MonoStringToUTF8(version).c_str()));
}

MonoString* GetAbsoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    // Without player settings the script gets an empty string and not null, so it can use the
    // result directly; GetSrcValue does the same.
    return CreateScriptingStringFromStdString(settings != nullptr ? settings->GetAbsoluteURL() : std::string());
}

MonoString* GetSrcValue()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return CreateScriptingStringFromStdString(settings != nullptr ? settings->GetSrcValue() : std::string());
}

// Each path is asked for anew on each call; no copy is kept in these bindings.
MonoString* GetDataPath()
{
    return CreateScriptingStringFromStdString(AppDataFolderPath());
}

MonoString* GetStreamingAssetsPath()
{
    return CreateScriptingStringFromStdString(AppRawFolderPath());
}

MonoString* GetPersistentDataPathBinding()
{
    return CreateScriptingStringFromStdString(GetPersistentDataPath());
}

MonoString* GetTemporaryCachePathBinding()
{
    return CreateScriptingStringFromStdString(GetTemporaryCachePath());
}

int GetSystemLanguageBinding()
{
    return GetSystemLanguage();
}

int GetInternetReachabilityBinding()
{
    return GetInternetReachability();
}

// A handle of class AsyncOperation that takes over the caller's reference;
// null for null.
MonoObject* WrapAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingAsyncOperation);
    // The class is tested first because mono_object_new needs a valid one. Both failures end in
    // the same null handle.
    MonoObject* handle = klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (handle == nullptr)
    {
        // The caller has already given up its reference, so without this release the operation
        // would never be freed when no handle could be made.
        operation->Release();
        return nullptr;
    }
    MarkOwnedByManagedObject(operation);
    // From here the handle holds the reference that came in. No extra one is taken, so the caller
    // must not release the operation afterwards.
    SetPointerWrapperAddress(handle, operation);
    return handle;
}

// Name and index are both passed on, and LoadLevelAsync decides between them. Only the wrapping is
// done here, and a null operation becomes a null result in the script.
MonoObject* LoadLevelAsyncBinding(MonoString* name, int index, MonoBoolean additive, MonoBoolean mustCompleteNextFrame)
{
    return WrapAsyncOperation(LoadLevelAsync(MonoStringToUTF8(name), index, ScriptingBoolToBool(additive),
                                             ScriptingBoolToBool(mustCompleteNextFrame)));
}

// Unlike GetIsLoadingLevel, this and the setter use the accessor without a null case, so the
// preload manager must exist.
int GetBackgroundLoadingPriority()
{
    return GetPreloadManager().GetBackgroundLoadingPriority();
}

void SetBackgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetBackgroundLoadingPriority(priority);
}

int GetTargetFrameRateBinding()
{
    return GetTargetFrameRate();
}

void SetTargetFrameRateBinding(int frameRate)
{
    SetTargetFrameRate(frameRate);
}

MonoBoolean GetRunInBackgroundBinding()
{
    return GetRunInBackground() ? 1 : 0;
}

// ScriptingBoolToBool is applied to the flags coming from scripts, while results going back are
// written as 1 or 0.
void SetRunInBackgroundBinding(MonoBoolean run)
{
    SetRunInBackground(ScriptingBoolToBool(run));
}

// The shell ends the process after the frame that set the flag.
void Quit()
{
    GetInputManager().SetQuitRequested(true);
}

// Clears the same flag that Quit sets, so it has an effect only while the shell has not yet acted
// on it. A later Quit sets it again.
void CancelQuit()
{
    GetInputManager().SetQuitRequested(false);
}

void OpenURLBinding(MonoString* url)
{
    // The hook is supplied by the platform side through SetApplicationOpenURLFunction. The URL is
    // passed on as it came, with no check here.
    if (gOpenURL != nullptr)
        gOpenURL(MonoStringToUTF8(url));
}

// There is no surrounding web page to call, so the text is only written to the log and nothing is
// executed.
void InternalExternalCall(MonoString* script)
{
    LogMessageString("External Call: " + MonoStringToUTF8(script), 0, __FILE__, __LINE__, kLogEngineLog, 0, 0);
}

// Only queues the request, so the file does not have to exist when the script call returns.
void CaptureScreenshot(MonoString* fileName, int superSize)
{
    QueueScreenshot(MonoStringToUTF8(fileName), superSize);
}

// A test facility: 1 logs a fatal entry and returns, 0 and 2 end the process
// abnormally, anything else does nothing.
void CommitSuicide(int mode)
{
    if (mode == 0)
    {
        PrintConsole("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        // Mode 0 ends through abort, just as mode 2 does; the difference is the line printed
        // first.
        std::abort();
    }
    if (mode == 1)
        LogMessage("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogFatalError, 0, 0);
    else if (mode == 2)
        std::abort();
}

// The log core's callback while a script has one: Application.CallLogCallback
// with the entry. It runs on the thread that logs; a thread the runtime does
// not know is attached for the call.
void ForwardLogToScript(const char* message, const char* strippedStackTrace, LogType type)
{
    // Entries can be logged while there is no mono manager, and these simply do not reach the
    // script.
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr)
        return;
    // The method is resolved before any thread is attached, so the early returns up to this point
    // have nothing to undo.
    MonoMethod* method = manager->GetCommonClasses().GetMethod(kScriptingCallLogCallback);
    if (method == nullptr)
        return;
    // A null current domain marks a thread unknown to the runtime. The main thread is left out, so
    // it is never attached here and thus never detached below.
    const bool attach = mono_domain_get() == nullptr && !Thread::CurrentThreadIsMainThread();
    // If the thread cannot be attached, the script misses this entry; managed code must not run on
    // an unattached thread.
    if (attach && AttachToScriptingDomain(GetScriptingRootDomain()) == nullptr)
        return;
    // The runtime takes value-type arguments by address, so the enum is copied to an int whose
    // address can go in the array. Strings are objects and go in as they are.
    int logType = type;
    // The strings are managed objects, so they may be created only after the attach above.
    void* arguments[] = {CreateScriptingString(message), CreateScriptingString(strippedStackTrace), &logType};
    CallStaticMethod(method, arguments);
    // Undone only when this call did the attaching. A thread that was attached before must stay
    // so, as code further up its stack may be running scripts.
    if (attach)
        DetachFromScriptingDomain();
}

void SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    // Passing null removes the callback, so logging without a script listener never enters
    // ForwardLogToScript. The second flag goes on to the log core unchanged.
    SetLogCallback(ScriptingBoolToBool(defined) ? &ForwardLogToScript : nullptr, ScriptingBoolToBool(threaded));
}

// Follows the same ownership path as level loading: WrapAsyncOperation takes over the reference
// returned by the manager.
MonoObject* RequestUserAuthorization(int mode)
{
    return WrapAsyncOperation(GetUserAuthorizationManager().RequestUserAuthorization(mode));
}

MonoBoolean HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode) ? 1 : 0;
}

// Lets a script find out which request is waiting; ReplyToUserAuthorizationRequest then gives the
// answer.
int GetUserAuthorizationRequestMode()
{
    return GetUserAuthorizationManager().GetAuthorizationRequest();
}

// The second flag has no effect.
void ReplyToUserAuthorizationRequest(MonoBoolean granted, MonoBoolean)
{
    GetUserAuthorizationManager().DialogResult(ScriptingBoolToBool(granted));
}
} // namespace

// Stores a plain pointer without locking, so it should be set before scripts can call OpenURL.
// Passing null turns opening off again.
void SetApplicationOpenURLFunction(ApplicationOpenURLFunction function)
{
    gOpenURL = function;
}

// Binds the script names to the functions above. The text must match the script declarations
// exactly, as the runtime finds the functions by it; a C++ function can be renamed freely as long
// as its string stays.
void RegisterApplicationBindings()
{
    AddInternalCall("OrvexEngine.Application::get_platform", &GetPlatform);
    AddInternalCall("OrvexEngine.Application::get_isEditor", &ReturnFalse);
    AddInternalCall("OrvexEngine.Application::get_isWebPlayer", &ReturnFalse);
    AddInternalCall("OrvexEngine.Application::get_webSecurityEnabled", &ReturnFalse);
    AddInternalCall("OrvexEngine.Application::get_webSecurityHostUrl", &GetWebSecurityHostUrl);
    AddInternalCall("OrvexEngine.Application::get_streamedBytes", &GetStreamedBytes);
    AddInternalCall("OrvexEngine.Application::GetStreamProgressForLevelByName", &GetStreamProgressForLevelByName);
    AddInternalCall("OrvexEngine.Application::GetStreamProgressForLevel", &GetStreamProgressForLevel);
    AddInternalCall("OrvexEngine.Application::CanStreamedLevelBeLoaded", &CanStreamedLevelBeLoaded);
    AddInternalCall("OrvexEngine.Application::CanStreamedLevelBeLoadedByName", &CanStreamedLevelBeLoadedByName);
    AddInternalCall("OrvexEngine.Application::get_isPlaying", &GetIsPlaying);
    AddInternalCall("OrvexEngine.Application::get_isLoadingLevel", &GetIsLoadingLevel);
    AddInternalCall("OrvexEngine.Application::get_levelCount", &GetLevelCountBinding);
    AddInternalCall("OrvexEngine.Application::get_loadedLevel", &GetLoadedLevelBinding);
    AddInternalCall("OrvexEngine.Application::get_loadedLevelName", &GetLoadedLevelNameBinding);
    AddInternalCall("OrvexEngine.Application::get_orvexVersion", &GetOrvexVersion);
    AddInternalCall("OrvexEngine.Application::GetBuildOrvexVersion", &GetBuildOrvexVersion);
    AddInternalCall("OrvexEngine.Application::GetNumericOrvexVersion", &GetNumericOrvexVersion);
    AddInternalCall("OrvexEngine.Application::get_absoluteURL", &GetAbsoluteURL);
    AddInternalCall("OrvexEngine.Application::get_srcValue", &GetSrcValue);
    AddInternalCall("OrvexEngine.Application::get_dataPath", &GetDataPath);
    AddInternalCall("OrvexEngine.Application::get_streamingAssetsPath", &GetStreamingAssetsPath);
    AddInternalCall("OrvexEngine.Application::get_persistentDataPath", &GetPersistentDataPathBinding);
    AddInternalCall("OrvexEngine.Application::get_temporaryCachePath", &GetTemporaryCachePathBinding);
    AddInternalCall("OrvexEngine.Application::get_systemLanguage", &GetSystemLanguageBinding);
    AddInternalCall("OrvexEngine.Application::get_internetReachability", &GetInternetReachabilityBinding);
    AddInternalCall("OrvexEngine.Application::LoadLevelAsync", &LoadLevelAsyncBinding);
    AddInternalCall("OrvexEngine.Application::get_backgroundLoadingPriority", &GetBackgroundLoadingPriority);
    AddInternalCall("OrvexEngine.Application::set_backgroundLoadingPriority", &SetBackgroundLoadingPriority);
    AddInternalCall("OrvexEngine.Application::get_targetFrameRate", &GetTargetFrameRateBinding);
    AddInternalCall("OrvexEngine.Application::set_targetFrameRate", &SetTargetFrameRateBinding);
    AddInternalCall("OrvexEngine.Application::get_runInBackground", &GetRunInBackgroundBinding);
    AddInternalCall("OrvexEngine.Application::set_runInBackground", &SetRunInBackgroundBinding);
    // The one entry here whose function is not defined in this namespace; it is bound directly,
    // without a wrapper.
    AddInternalCall("OrvexEngine.Application::DontDestroyOnLoad", &DontDestroyOnLoadFromScript);
    AddInternalCall("OrvexEngine.Application::Quit", &Quit);
    AddInternalCall("OrvexEngine.Application::CancelQuit", &CancelQuit);
    AddInternalCall("OrvexEngine.Application::OpenURL", &OpenURLBinding);
    AddInternalCall("OrvexEngine.Application::Internal_ExternalCall", &InternalExternalCall);
    AddInternalCall("OrvexEngine.Application::CaptureScreenshot", &CaptureScreenshot);
    AddInternalCall("OrvexEngine.Application::CommitSuicide", &CommitSuicide);
    AddInternalCall("OrvexEngine.Application::SetLogCallbackDefined", &SetLogCallbackDefined);
    AddInternalCall("OrvexEngine.Application::RequestUserAuthorization", &RequestUserAuthorization);
    AddInternalCall("OrvexEngine.Application::HasUserAuthorization", &HasUserAuthorization);
    AddInternalCall("OrvexEngine.Application::GetUserAuthorizationRequestMode_Internal",
                    &GetUserAuthorizationRequestMode);
    AddInternalCall("OrvexEngine.Application::ReplyToUserAuthorizationRequest", &ReplyToUserAuthorizationRequest);
}

// A small stand-in for the engine assembly: the classes and methods the
// scripting host looks up by name, with bodies just rich enough for the host's
// tests. Built with -define:WITHOUT_WAIT_FOR_SECONDS it lacks one required
// class. Of the optional networking and physics classes it has only those
// that script signatures are checked against (BitStream, NetworkMessageInfo,
// Collision) and NetworkDisconnection, which a message benchmark's script
// takes.
using System;
using System.Collections;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace OrvexEngine
{
public class Object
{
    // The host finds these two by name (the names are shared with the engine).
    internal int m_InstanceID;
    internal IntPtr m_CachedPtr;

    public int GetInstanceID() { return m_InstanceID; }
    public IntPtr GetCachedPtr() { return m_CachedPtr; }
}

public class Component : Object {}
public class Behaviour : Component {}
public class MonoBehaviour : Behaviour {}
public class ScriptableObject : Object {}
public class GameObject : Object {}
public class Transform : Component {}
public class TextAsset : Object {}
public class Camera : Behaviour {}
public class Texture : Object {}
public class RenderTexture : Texture {}
public class Mesh : Object {}
public class Collider : Component {}
public class Collision {}
public class BitStream {}
public struct NetworkMessageInfo { public double timestamp; }
public enum NetworkDisconnection { LostConnection = 20, Disconnected = 19 }
public class AnimationState {}
public class OrvexException : Exception
{
    public OrvexException(string message) : base(message) {}
}

public struct Vector2 { public float x, y; }
public struct Vector3 { public float x, y, z; }
public struct Vector4 { public float x, y, z, w; }
public struct Rect { public float x, y, width, height; }
public struct Quaternion { public float x, y, z, w; }
public struct Matrix4x4
{
    public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
}
public struct Bounds { public Vector3 center, extents; }
public struct Resolution { public int width, height, refreshRate; }
public struct Particle { public Vector3 position; }
public struct Color { public float r, g, b, a; }
public struct Color32 { public byte r, g, b, a; }
public struct LayerMask { public int m_Mask; }
public struct Keyframe { public float time, value, inTangent, outTangent; }
public struct BoneWeight { public float weight0; }
public struct RaycastHit { public Vector3 point; }

public sealed class SerializeField : Attribute {}
public sealed class HideInInspector : Attribute {}
public sealed class SerializePrivateVariables : Attribute {}
public sealed class ImageEffectOpaque : Attribute {}
public sealed class ImageEffectTransformsToLDR : Attribute {}

public class YieldInstruction {}
#if !WITHOUT_WAIT_FOR_SECONDS
public sealed class WaitForSeconds : YieldInstruction { public WaitForSeconds(float seconds) {} }
#endif
public sealed class WaitForFixedUpdate : YieldInstruction {}
public sealed class WaitForEndOfFrame : YieldInstruction {}
public class AsyncOperation : YieldInstruction { internal IntPtr m_Ptr; }
public class AssetBundleCreateRequest : AsyncOperation {}
public class AssetBundleRequest : AsyncOperation {}
public sealed class Coroutine : YieldInstruction { internal IntPtr m_Ptr; }
public sealed class Event { internal IntPtr m_Ptr; }
[Serializable] public sealed class GUIStyle { internal IntPtr m_Ptr; }
public sealed class AnimationCurve { internal IntPtr m_Ptr; }
public sealed class AnimationEvent { internal IntPtr m_Ptr; }
public struct CacheIndex { public string name; }
public sealed class IDList { internal IntPtr m_Ptr; }

// Calls whose argument does not match the parameter exactly end here. The
// stand-in answers with what it was asked, so tests can see the fallback.
class SetupCoroutine
{
    static object InvokeMember(object behaviour, string name, object variable)
    {
        return "InvokeMember " + name + " " + variable;
    }

    static object InvokeStatic(Type klass, string name, object variable)
    {
        return "InvokeStatic " + klass.Name + " " + name + " " + variable;
    }
}

class AttributeHelperEngine
{
    static Type[] GetRequiredComponents(Type klass) { return null; }
    static bool CheckIsEditorScript(Type klass) { return false; }
}

public class StackTraceUtility
{
    static string projectFolder = "";

    public static string ProjectFolder { get { return projectFolder; } }

    internal static void SetProjectFolder(string folder) { projectFolder = folder; }

    // An exception whose message is this text makes the extractor itself
    // throw, as a broken ToString override would.
    public const string BreakExtractor = "break the extractor";

    static string ExtractStackTrace() { return FormatTrace(new StackTrace(1, true)); }

    static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
    {
        Exception e = (Exception)exception;
        if (e.Message == BreakExtractor)
            throw new ArgumentException("the extractor broke");
        message = e.GetType().Name + ": " + e.Message;
        stackTrace = FormatTrace(new StackTrace(e, true));
    }

    static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
    {
        if (oldString.Contains(BreakExtractor))
            throw new ArgumentException("the post-processing broke");
        return projectFolder.Length == 0 ? oldString : oldString.Replace(projectFolder, "");
    }

    static string FormatTrace(StackTrace trace)
    {
        StringBuilder text = new StringBuilder();
        foreach (StackFrame frame in trace.GetFrames() ?? new StackFrame[0])
        {
            MethodBase method = frame.GetMethod();
            if (method == null)
                continue;
            text.Append(method.DeclaringType == null ? "" : method.DeclaringType.FullName).Append(':');
            text.Append(method.Name).Append(" ()");
            string file = frame.GetFileName();
            if (file != null)
                text.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
            text.Append('\n');
        }
        return text.ToString();
    }
}

public class Application
{
    static void CallLogCallback(string logString, string stackTrace, int type, bool invokedOnMainThread) {}
}

public class GUIUtility
{
    static int keyboardControl;
    static void SetBeginGUIArguments(IntPtr skin, bool useGUILayout) {}
    static void BeginGUI(int skinMode, int instanceID, int useGUILayout) {}
    static void EndGUI(int layoutType) {}
    static bool BeginTabControlSearch() { return false; }
    static void EndTabControlSearch() {}
    static int Internal_GetKeyboardControl() { return keyboardControl; }
    static void Internal_SetKeyboardControl(int control) { keyboardControl = control; }
}

public class GUI
{
    static void BeginWindows(int skinMode, int editorWindowInstanceID) {}
    static void EndWindows() {}
}

public class GUILayoutUtility
{
    public static int ClearCount;
    public static bool ThrowOnClear;

    static void ClearCachedLayouts()
    {
        ++ClearCount;
        if (ThrowOnClear)
            throw new InvalidOperationException("layouts could not be cleared");
    }
}
}

// The game service tests compile a recording GameCenterPlatform of their own
// into their copy of this assembly.
#if !WITH_GAME_CENTER_FIXTURE
namespace OrvexEngine.SocialPlatforms.GameCenter
{
public class GameCenterPlatform {}
public struct GcScoreData { public int m_Rank; }
public struct GcAchievementData { public int m_Completed; }
public struct GcAchievementDescriptionData { public int m_Hidden; }
public struct GcUserProfileData { public int isFriend; }
}
#endif

namespace OrvexEngine
{
// Also declared by the game scripts: a lookup over every loaded assembly finds
// theirs (loaded last), a lookup by image index finds this one.
public class Shadowed {}
}

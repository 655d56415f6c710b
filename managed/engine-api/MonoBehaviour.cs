using System.Runtime.CompilerServices;

namespace OrvexEngine
{
public class MonoBehaviour : Behaviour
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern MonoBehaviour();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void Invoke(string methodName, float time);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void InvokeRepeating(string methodName, float time, float repeatRate);
    public void CancelInvoke() { Internal_CancelInvokeAll(); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void CancelInvoke(string methodName);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_CancelInvokeAll();
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool IsInvoking(string methodName);
    public Coroutine StartCoroutine(System.Collections.IEnumerator routine) { return StartCoroutine_Auto(routine); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Coroutine StartCoroutine_Auto(System.Collections.IEnumerator routine);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Coroutine StartCoroutine(string methodName, object value);
    public Coroutine StartCoroutine(string methodName) { return StartCoroutine(methodName, null); }
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void StopCoroutine(string methodName);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void StopAllCoroutines();
}
}

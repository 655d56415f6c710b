using OrvexEngine;
using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Text;

// What the scripts saw, for the native tests to read.
public static class Journal
{
    private static StringBuilder s_Lines = new StringBuilder();
    // The last NetworkMessageInfo and NetworkViewID received, boxed.
    public static object lastInfo;
    public static object lastViewID;

    public static void Add(string line)
    {
        s_Lines.Append(line).Append('\n');
    }

    public static string Take()
    {
        string lines = s_Lines.ToString();
        s_Lines.Length = 0;
        return lines;
    }

    public static string Info(NetworkMessageInfo info)
    {
        lastInfo = info;
        return info.timestamp.ToString("R") + " " + info.sender.playerID;
    }
}

public class Receiver : MonoBehaviour
{
    [RPC] void Flags(bool a, bool b)
    {
        Journal.Add("Flags " + a + " " + b);
    }

    [RPC] void Numbers(int i, float f, NetworkPlayer p)
    {
        Journal.Add("Numbers " + i + " " + f.ToString("R") + " " + p.playerID);
    }

    [RPC] void Text(string text, int after)
    {
        Journal.Add("Text " + text.Length + " " + (text.Length <= 16 ? text : text.Substring(0, 4)) + " " + after);
    }

    [RPC] void Bytes(byte[] bytes, int after)
    {
        int sum = 0;
        foreach (byte b in bytes)
            sum += b;
        Journal.Add("Bytes " + bytes.Length + " " + sum + " " + after);
    }

    [RPC] void Geometry(Vector3 v, Quaternion q)
    {
        Journal.Add("Geometry " + v.x + " " + v.y + " " + v.z + " " + q.x + " " + q.y + " " + q.z + " " + q.w);
    }

    [RPC] void View(NetworkViewID id)
    {
        Journal.lastViewID = id;
        Journal.Add("View " + id);
    }

    [RPC] void InfoFirst(NetworkMessageInfo info, int a)
    {
        Journal.Add("InfoFirst " + Journal.Info(info) + " " + a);
    }

    [RPC] void InfoMiddle(int a, NetworkMessageInfo info, int b)
    {
        Journal.Add("InfoMiddle " + a + " " + Journal.Info(info) + " " + b);
    }

    [RPC] void InfoLast(int a, NetworkMessageInfo info)
    {
        Journal.Add("InfoLast " + a + " " + Journal.Info(info));
    }

    [RPC] void Unsupported(Color c)
    {
        Journal.Add("Unsupported");
    }

    void NotMarked(int a)
    {
        Journal.Add("NotMarked " + a);
    }

    [RPC] IEnumerator Routine(int a)
    {
        Journal.Add("Routine start " + a);
        yield return null;
        Journal.Add("Routine resumed " + a);
    }

    [RPC] void Shared(int a)
    {
        Journal.Add("Receiver.Shared " + a);
    }

    [RPC] void Fallback(int a, int b)
    {
        Journal.Add("Receiver.Fallback " + a + " " + b);
    }

    [RPC] void Throws(int a)
    {
        Journal.Add("Receiver.Throws " + a);
        throw new InvalidOperationException("thrown by an RPC");
    }
}

public class SecondReceiver : MonoBehaviour
{
    [RPC] void Shared(int a)
    {
        Journal.Add("Second.Shared " + a);
    }

    [RPC] void Fallback(int a)
    {
        Journal.Add("Second.Fallback " + a);
    }

    [RPC] void Throws(int a)
    {
        Journal.Add("Second.Throws " + a);
    }
}

// Bound only by the level load, on the loading thread.
public class LevelReceiver : MonoBehaviour
{
    [RPC] void FromLoadedLevel(int a)
    {
        Journal.Add("FromLoadedLevel " + a);
    }
}

// On network-instantiated prefabs: what Awake and OnNetworkInstantiate see.
public class Spawned : MonoBehaviour
{
    // The view ID of the game object's first network view (the test's own
    // internal call).
    [MethodImpl(MethodImplOptions.InternalCall)] static extern string ViewIDOf(Component view);

    void Awake()
    {
        Journal.Add("Awake " + name + " " + ViewIDOf(GetComponent(typeof(NetworkView))));
    }

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Journal.Add("OnNetworkInstantiate " + name + " " + Journal.Info(info));
    }
}

// The benchmark's target: three arguments, next to no work.
public class BenchReceiver : MonoBehaviour
{
    public static float total;

    [RPC] void Three(int a, float b, NetworkPlayer p)
    {
        total += a + b + p.playerID;
    }
}

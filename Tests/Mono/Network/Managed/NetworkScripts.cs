using System;
using OrvexEngine;

// Packs an int, a float and a vector with the stream and the info; notes
// each call's direction and info.
public class StateScript : MonoBehaviour
{
    public int count;
    public float speed;
    public Vector3 place;

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref count);
        stream.Serialize(ref speed);
        stream.Serialize(ref place);
        Journal.Note((stream.isWriting ? "write" : "read") + (stream.isReading ? "" : " not reading") + " " +
                     info.timestamp + " " + info.sender.playerID + " " + info.networkViewID);
    }
}

// Declares the stream alone; packs every other kind the stream offers.
public class StreamOnlyScript : MonoBehaviour
{
    public bool flag;
    public char letter;
    public float angle;
    public Quaternion turn;
    public NetworkViewID other;

    void OnSerializeNetworkView(BitStream stream)
    {
        stream.Serialize(ref flag);
        stream.Serialize(ref letter);
        stream.Serialize(ref angle, 0.5F);
        stream.Serialize(ref turn, 0.001F);
        stream.Serialize(ref other);
        Journal.Note(stream.isReading ? "read alone" : "write alone");
    }
}

public class ThrowingScript : MonoBehaviour
{
    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        throw new InvalidOperationException("thrown while packing");
    }
}

// Keeps the stream it was given past the call.
public class KeepingScript : MonoBehaviour
{
    public static BitStream Kept;

    void OnSerializeNetworkView(BitStream stream)
    {
        Kept = stream;
        int value = 1;
        stream.Serialize(ref value);
    }

    // What using the kept stream raises.
    public static string UseKept()
    {
        try
        {
            int value = 0;
            Kept.Serialize(ref value);
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    public static string ReadKept()
    {
        try
        {
            return Kept.isReading ? "reading" : "writing";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }
}

public static class Journal
{
    static string s_Text = "";

    public static void Note(string line)
    {
        s_Text += line + "\n";
    }

    public static string Take()
    {
        string text = s_Text;
        s_Text = "";
        return text;
    }
}

// Scripts whose fields the script-field walk stores, compiled against the
// engine assembly.
using System;
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

public enum ByteEnum : byte { A, B, C = 200 }
public enum IntEnum { X, Y = 70000 }
public enum LongEnum : long { P, Q = 1L << 40 }

[Serializable]
public class Inner
{
    public int number;
    public string text;
}

[Serializable]
public class InnerDerived : Inner
{
    public float extra;
}

public class NotSerializable { public int number; }

// The engine's Rect, Bounds and LayerMask keep their fields private: tests
// set and read them by name.
public static class Fields
{
    const System.Reflection.BindingFlags Any =
        System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.NonPublic;

    public static T Make<T>(params object[] namesAndValues)
    {
        object boxed = default(T);
        for (int i = 0; i + 1 < namesAndValues.Length; i += 2)
            typeof(T).GetField((string)namesAndValues[i], Any).SetValue(boxed, namesAndValues[i + 1]);
        return (T)boxed;
    }

    public static object Get(object boxed, string name) { return boxed.GetType().GetField(name, Any).GetValue(boxed); }

    public static Rect MakeRect(float x, float y, float w, float h)
    {
        return Make<Rect>("m_XMin", x, "m_YMin", y, "m_Width", w, "m_Height", h);
    }
    public static Bounds MakeBounds(Vector3 center, Vector3 extents)
    {
        return Make<Bounds>("m_Center", center, "m_Extents", extents);
    }
    public static LayerMask MakeMask(int bits) { return Make<LayerMask>("m_Mask", bits); }
}
public struct ScriptStruct { public int a; }

// Every field kind the walk transfers, and some it does not.
public class AllFields : MonoBehaviour
{
    public bool flag;
    public byte small;
    public int number;
    public float ratio;
    public double precise;
    public string text;
    public Vector3 v3;
    public Vector2 v2;
    public Vector4 v4;
    public Rect rect;
    public Quaternion rotation;
    public Matrix4x4 matrix;
    public Bounds bounds;
    public Color color;
    public Color32 color32;
    public LayerMask mask;
    public ByteEnum byteEnum;
    public IntEnum intEnum;
    public InnerDerived nested;
    public TextAsset asset;
    public AllFields other;
    public int[] ints;
    public float[] floats;
    public byte[] bytes;
    public string[] strings;
    public Vector3[] v3s;
    public Vector2[] v2s;
    public Vector4[] v4s;
    public Quaternion[] rotations;
    public Matrix4x4[] matrices;
    public Color[] colors;
    public Color32[] colors32;
    public Rect[] rects;
    public LayerMask[] masks;
    public bool[] bools;
    public ByteEnum[] byteEnums;
    public IntEnum[] intEnums;
    public TextAsset[] assets;
    public Inner[] inners;
    public List<float> floatList;
    public List<string> stringList;
    public List<Inner> innerList;
    public List<TextAsset> assetList;

    static T[] Many<T>(int count, Func<int, T> make)
    {
        T[] values = new T[count];
        for (int i = 0; i < count; ++i)
            values[i] = make(i);
        return values;
    }

    static Matrix4x4 MakeMatrix(float start)
    {
        Matrix4x4 m = new Matrix4x4();
        m.m00 = start; m.m10 = start + 1; m.m20 = start + 2; m.m30 = start + 3;
        m.m01 = start + 4; m.m11 = start + 5; m.m21 = start + 6; m.m31 = start + 7;
        m.m02 = start + 8; m.m12 = start + 9; m.m22 = start + 10; m.m32 = start + 11;
        m.m03 = start + 12; m.m13 = start + 13; m.m23 = start + 14; m.m33 = start + 15;
        return m;
    }

    // Distinct values in every field; references to the given objects.
    public static void Fill(AllFields o, TextAsset a, AllFields b)
    {
        o.flag = true;
        o.small = 250;
        o.number = -123456;
        o.ratio = 1.5f;
        o.precise = Math.PI;
        o.text = "héllo";
        o.v3 = new Vector3 { x = 1, y = 2, z = 3 };
        o.v2 = new Vector2 { x = 4, y = 5 };
        o.v4 = new Vector4 { x = 6, y = 7, z = 8, w = 9 };
        o.rect = Fields.MakeRect(10, 11, 12, 13);
        o.rotation = new Quaternion { x = 0.1f, y = 0.2f, z = 0.3f, w = 0.4f };
        o.matrix = MakeMatrix(20);
        o.bounds = Fields.MakeBounds(new Vector3 { x = 1, y = 1, z = 1 }, new Vector3 { x = 4, y = 6, z = 8 });
        o.color = new Color { r = 0.25f, g = 0.5f, b = 0.75f, a = 1 };
        o.color32 = new Color32 { r = 1, g = 2, b = 3, a = 4 };
        o.mask = Fields.MakeMask(0x55);
        o.byteEnum = ByteEnum.C;
        o.intEnum = IntEnum.Y;
        o.nested = new InnerDerived { number = 42, text = "inner", extra = 2.5f };
        o.asset = a;
        o.other = b;
        o.ints = new int[] { 1, -2, 3 };
        o.floats = new float[] { 0.5f, 1.5f };
        o.bytes = new byte[] { 1, 2, 3, 4, 5 };
        o.strings = new string[] { "a", null, "ccc" };
        o.v3s = Many(2, i => new Vector3 { x = i, y = i + 1, z = i + 2 });
        o.v2s = Many(3, i => new Vector2 { x = i, y = -i });
        o.v4s = Many(1, i => new Vector4 { x = 1, y = 2, z = 3, w = 4 });
        o.rotations = Many(2, i => new Quaternion { x = i, y = 0, z = 0, w = 1 });
        o.matrices = Many(2, i => MakeMatrix(100 * i));
        o.colors = Many(2, i => new Color { r = i, g = 0.5f, b = 0, a = 1 });
        o.colors32 = Many(3, i => new Color32 { r = (byte)i, g = 9, b = 8, a = 7 });
        o.rects = Many(2, i => Fields.MakeRect(i, i, 2 * i, 3 * i));
        o.masks = Many(2, i => Fields.MakeMask(1 << i));
        o.bools = new bool[] { true, false, true };
        o.byteEnums = new ByteEnum[] { ByteEnum.B, ByteEnum.C };
        o.intEnums = new IntEnum[] { IntEnum.Y, IntEnum.X };
        o.assets = new TextAsset[] { a, null, a };
        o.inners = new Inner[] { new Inner { number = 1, text = "one" }, null };
        o.floatList = new List<float>(8) { 1, 2, 3 };
        o.stringList = new List<string> { "x", "yy" };
        o.innerList = new List<Inner> { new Inner { number = 7 } };
        o.assetList = new List<TextAsset> { a };
    }

    static string Join<T>(IEnumerable<T> values)
    {
        if (values == null)
            return "null";
        StringBuilder text = new StringBuilder("[");
        foreach (T value in values)
            text.Append(value == null ? "" : value.ToString()).Append(',');
        return text.Append(']').ToString();
    }

    static string Name(OrvexEngine.Object o) { return ReferenceEquals(o, null) ? "null" : o.GetInstanceID().ToString(); }

    static string Inners(IEnumerable<Inner> values)
    {
        if (values == null)
            return "null";
        StringBuilder text = new StringBuilder("[");
        foreach (Inner value in values)
            text.Append(value == null ? "null" : value.number + "/" + value.text).Append(',');
        return text.Append(']').ToString();
    }

    // Every field as text, so two objects can be compared.
    public static string Describe(AllFields o)
    {
        StringBuilder text = new StringBuilder();
        text.Append(o.flag).Append('|').Append(o.small).Append('|').Append(o.number).Append('|').Append(o.ratio);
        text.Append('|').Append(o.precise.ToString("R")).Append('|').Append(o.text);
        text.Append('|').Append(o.v3.x).Append(o.v3.y).Append(o.v3.z).Append('|').Append(o.v2.x).Append(o.v2.y);
        text.Append('|').Append(o.v4.w).Append('|').Append(Fields.Get(o.rect, "m_Height")).Append('|').Append(o.rotation.z);
        text.Append('|').Append(o.matrix.m13).Append('|').Append(((Vector3)Fields.Get(o.bounds, "m_Extents")).z).Append('|').Append(o.color.b);
        text.Append('|').Append(o.color32.a).Append('|').Append(Fields.Get(o.mask, "m_Mask")).Append('|').Append(o.byteEnum);
        text.Append('|').Append(o.intEnum);
        text.Append('|').Append(o.nested == null ? "null" : o.nested.number + "/" + o.nested.text + "/" + o.nested.extra);
        text.Append('|').Append(Name(o.asset)).Append('|').Append(Name(o.other));
        text.Append('|').Append(Join(o.ints)).Append(Join(o.floats)).Append(Join(o.bytes)).Append(Join(o.strings));
        text.Append('|').Append(o.v3s == null ? "null" : o.v3s.Length + "/" + o.v3s[o.v3s.Length - 1].z);
        text.Append('|').Append(o.matrices == null ? "null" : o.matrices.Length + "/" + o.matrices[o.matrices.Length - 1].m33);
        text.Append('|').Append(o.colors32 == null ? "null" : o.colors32.Length + "/" + o.colors32[2].r);
        text.Append('|').Append(o.rects == null ? "null" : o.rects.Length + "/" + Fields.Get(o.rects[1], "m_Height"));
        text.Append('|').Append(o.masks == null ? "null" : o.masks.Length + "/" + Fields.Get(o.masks[1], "m_Mask"));
        text.Append('|').Append(Join(o.bools)).Append(Join(o.byteEnums)).Append(Join(o.intEnums));
        text.Append('|').Append(o.assets == null ? "null" : o.assets.Length + "/" + Name(o.assets[0]) + "/" + Name(o.assets[1]));
        text.Append('|').Append(Inners(o.inners));
        text.Append('|').Append(Join(o.floatList)).Append(o.floatList == null ? 0 : o.floatList.Count);
        text.Append('|').Append(Join(o.stringList)).Append('|').Append(Inners(o.innerList));
        text.Append('|').Append(o.assetList == null ? "null" : o.assetList.Count + "/" + Name(o.assetList[0]));
        return text.ToString();
    }

    public static int FloatListCapacity(AllFields o) { return o.floatList == null ? -1 : o.floatList.Capacity; }
}

// Selection of fields. The private fields are there to be serialized or left
// out, never read by the scripts themselves.
#pragma warning disable 0414
public class SelectionBase : MonoBehaviour
{
    private float basePrivate = 1;
    [SerializeField] private float baseAttributed = 2;
}

[SerializePrivateVariables]
public class SelectionMarked : SelectionBase
{
    public int publicInt = 3;
    private float privateFloat = 4;
    [SerializeField] private float attributedFloat = 5;
    protected int protectedInt = 6;
    internal int internalInt = 7;
}

public class Selection : MonoBehaviour
{
    public int publicInt = 3;
    private float privateFloat = 4;
    [SerializeField] private float attributedFloat = 5;
    protected int protectedInt = 6;
    internal int internalInt = 7;
    [SerializeField] protected int attributedProtected = 8;
    [HideInInspector] public int hidden = 9;
    public static int staticInt = 10;
    public const int constInt = 11;
    public readonly int readonlyInt = 12;
    [NonSerialized] public int notSerialized = 13;
    [SerializeField] [NonSerialized] private int both = 14;
#pragma warning restore 0414
    public Selection self;
    public Selection other;
    public NotSerializable plain = new NotSerializable();
    public ScriptStruct scriptStruct;
    public long longValue = 15;
    public uint unsignedValue = 16;
    public char character = 'c';
    public LongEnum longEnum;
    public int after = 17;
}

// Layouts of single fields.
public class BoolThenInt { public bool flag = true; public int number = 7; }
public class ByteEnumThenInt { public ByteEnum e = ByteEnum.C; public int number = 7; }
public class IntEnumOnly { public IntEnum e = IntEnum.Y; }
public class NullString { public string text; }
public class FiveBytes { public byte[] data = { 1, 2, 3, 4, 5 }; }
public class FiveBools { public bool[] data = { true, false, true, true, false }; }
public class ThreeInts { public int[] data = { 1, 2, 3 }; }
public class NullArray { public int[] data; }
public class FloatList
{
    public List<float> data = new List<float>(8) { 1, 2, 3 };
    public int Count() { return data.Count; }
    public int Capacity() { return data.Capacity; }
}
public class StringArrayWithNull { public string[] data = { "a", null }; }
public class NoArrays
{
    public Bounds[] bounds = new Bounds[2];
    public double[] doubles = { 1, 2 };
    public ScriptStruct[] structs = new ScriptStruct[1];
    public long[] longs = { 1 };
    public List<string> strings = new List<string> { "kept" };
    public Dictionary<int, int> map = new Dictionary<int, int>();
    public int[][] jagged = new int[1][];
    public int[,] square = new int[1, 1];
}
public class DoubleAndBounds
{
    public double value = 2.5;
    public Bounds bounds = Fields.MakeBounds(new Vector3 { x = 1, y = 2, z = 3 }, new Vector3 { x = 4, y = 5, z = 6 });
}
public class UnsupportedEnums
{
    public LongEnum single;
    public LongEnum[] many = { LongEnum.Q };
    public int after = 5;
}

// A chain of nested serializable classes: Link at depth d holds the next.
[Serializable]
public class Link
{
    public int before = 1;
    public Inner[] inners = { new Inner() };
    public int[] ints = { 9 };
    public int middle = 4;
    public Link2 next;
    public int after = 2;
}
[Serializable]
public class Link2 : Link {}

public class Chain
{
    public Link start = new Link();

    // How many Link objects the chain holds.
    public static int Length(Chain c)
    {
        int length = 0;
        for (Link link = c.start; link != null; link = link.next)
            ++length;
        return length;
    }
}

[Serializable]
public class Counted
{
    public int value;
}
public class CountedArray
{
    public Counted[] items;
    public List<Counted> list;
    public int tail = 1;
    public static int Length(CountedArray o) { return o.items == null ? -1 : o.items.Length; }
    public static bool SameFirst(CountedArray o, Counted first) { return o.items != null && o.items.Length > 0 && ReferenceEquals(o.items[0], first); }
    public static Counted First(CountedArray o) { return o.items[0]; }
    public static void Make(CountedArray o, int count) { o.items = new Counted[count]; }
}

[Serializable]
public class EmptyElement {}
public class EmptyElements { public EmptyElement[] items; }

// A stand-in for GUIStyle: the tests point the common class entry at it.
[Serializable]
public class StyleProbe
{
    public static int applied;
    public int size = 3;
    public void ApplyToCache() { ++applied; }
}
public class Styled { public StyleProbe style; public static int Applied() { return StyleProbe.applied; } }

public class References : MonoBehaviour
{
    public TextAsset asset;
    public AllFields script;
    public References[] behaviours;
    public OrvexEngine.Object anything;
}

[Serializable]
public class SelfHolder
{
    public int a = 1;
    public SelfHolder self;
    public int b = 2;
}

public class NullNested { public Inner inner; public List<int> list; public Inner[] inners; }
public static class NullNestedCheck
{
    public static bool Filled(NullNested o) { return o.inner != null && o.list != null; }
}

// The field mix of the serialization benchmark.
public class TypicalFields : MonoBehaviour
{
    public int health = 100;
    public float speed = 3.5f;
    public bool alive = true;
    public string title = "crate";
    public Vector3 position = new Vector3 { x = 1, y = 2, z = 3 };
    public Color tint = new Color { r = 1, g = 0.5f, b = 0.25f, a = 1 };
    public TextAsset asset;
    public int[] scores = { 10, 20, 30, 40 };
}

// Fixtures of the authoring-record tests: a holder of the records that the
// bench's "Authoring" scene fills from its data, the records' fields written
// out as text in declaration order (with their types), and the copy,
// equality, validity and registry operations run on records made here or
// read from that scene.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Text;
using OrvexEngine;

// The records a scene carries, as the "Authoring" scene's data sets them.
public class AuthoringRecords : MonoBehaviour
{
    public OutlineMeshSettings meshSettings;
    public ObjectScaleSettings objectScale;
    public ScaleSettings scaleSettings;
    public EmptyRecord empty;
    public ObjectRegistry registry;
}

// Every instance field of a record (public or not, in declaration order) as
// "<type> <name>=<value>", separated by spaces: floats in round-trip form,
// vectors as (x, y[, z]), engine objects by name (none when missing or
// destroyed), arrays and lists as [..], records as {..}.
public static class RecordText
{
    public static string Of(object record)
    {
        StringBuilder text = new StringBuilder();
        Append(text, record);
        return text.ToString();
    }

    static void Append(StringBuilder text, object record)
    {
        FieldInfo[] fields = record.GetType().GetFields(BindingFlags.Public | BindingFlags.NonPublic |
                                                        BindingFlags.Instance | BindingFlags.DeclaredOnly);
        for (int index = 0; index < fields.Length; ++index)
        {
            if (index > 0)
                text.Append(' ');
            text.Append(fields[index].FieldType.Name).Append(' ').Append(fields[index].Name).Append('=');
            AppendValue(text, fields[index].GetValue(record));
        }
    }

    static void AppendValue(StringBuilder text, object value)
    {
        if (value is OrvexEngine.Object)
        {
            OrvexEngine.Object engineObject = (OrvexEngine.Object)value;
            text.Append(engineObject ? engineObject.name : "none");
        }
        else if (value == null)
            text.Append("none");
        else if (value is string)
            text.Append('"').Append((string)value).Append('"');
        else if (value is float)
            text.Append(BenchText.Of((float)value));
        else if (value is bool)
            text.Append(BenchText.Of((bool)value));
        else if (value is int)
            text.Append(((int)value).ToString(CultureInfo.InvariantCulture));
        else if (value is Vector2)
            text.Append("(" + BenchText.Of(((Vector2)value).x) + ", " + BenchText.Of(((Vector2)value).y) + ")");
        else if (value is Vector3)
            text.Append(BenchText.Of((Vector3)value));
        else if (value is IEnumerable)
        {
            text.Append('[');
            string separator = "";
            foreach (object element in (IEnumerable)value)
            {
                text.Append(separator);
                AppendValue(text, element);
                separator = ", ";
            }
            text.Append(']');
        }
        else if (value.GetType().IsClass)
        {
            text.Append('{');
            Append(text, value);
            text.Append('}');
        }
        else
            text.Append(value.GetType().Name);
    }

    // A field's value changed to a different one of its type: numbers by one
    // (floats by a half), flags flipped, texts lengthened, vectors moved by
    // one along their last axis, engine objects swapped between first and
    // second, anything else replaced by a new object.
    public static void Change(object record, string field, OrvexEngine.Object first, OrvexEngine.Object second)
    {
        FieldInfo info = record.GetType().GetField(field);
        object value = info.GetValue(record);
        if (value is int)
            value = (int)value + 1;
        else if (value is float)
            value = (float)value + 0.5f;
        else if (value is bool)
            value = !(bool)value;
        else if (value is string)
            value = (string)value + "x";
        else if (value is Vector2)
            value = (Vector2)value + new Vector2(0.0f, 1.0f);
        else if (value is Vector3)
            value = (Vector3)value + new Vector3(0.0f, 0.0f, 1.0f);
        else if (typeof(OrvexEngine.Object).IsAssignableFrom(info.FieldType))
            value = (OrvexEngine.Object)value == first ? second : first;
        else
            value = new object();
        info.SetValue(record, value);
    }
}

public static class RecordChecks
{
    static AuthoringRecords Holder()
    {
        return OrvexEngine.Object.FindFirstObjectOfType(typeof(AuthoringRecords)) as AuthoringRecords;
    }

    static Outline MakeOutline(bool closed, int count)
    {
        Outline outline = new Outline();
        outline.closed = closed;
        if (count >= 0)
        {
            outline.points = new Vector2[count];
            for (int index = 0; index < count; ++index)
                outline.points[index] = new Vector2(index, index * index);
        }
        return outline;
    }

    // A count below 0 leaves the outline without a point array.
    public static bool OutlineValid(bool closed, int count) { return MakeOutline(closed, count).IsValid(); }

    // The fields of a new record of each kind (the components on a new
    // inactive object; the registry made in code, which the engine warns
    // about), one record per line.
    public static string Defaults()
    {
        GameObject holder = BenchScene.MakeInactive("Defaults");
        return RecordText.Of(new Outline()) + "\n" + RecordText.Of(new OutlineMeshSettings()) + "\n" +
               RecordText.Of(new ObjectScaleSettings()) + "\n" + RecordText.Of(new ScaleSettings()) + "\n" +
               RecordText.Of(holder.AddComponentOfType(typeof(AuthoringSettings))) + "\n" +
               RecordText.Of(new EmptyRecord()) + "\n" + RecordText.Of(new ObjectRegistry());
    }

    // The records of the loaded "Authoring" scene, one per line: the settings
    // component, then the holder's mesh settings, object scale, scale, empty
    // record and registry.
    public static string LoadedRecords()
    {
        AuthoringRecords records = Holder();
        AuthoringSettings settings = OrvexEngine.Object.FindFirstObjectOfType(typeof(AuthoringSettings)) as AuthoringSettings;
        return RecordText.Of(settings) + "\n" + RecordText.Of(records.meshSettings) + "\n" +
               RecordText.Of(records.objectScale) + "\n" + RecordText.Of(records.scaleSettings) + "\n" +
               RecordText.Of(records.empty) + "\n" + RecordText.Of(records.registry);
    }

    static OutlineMeshSettings CopyOf(OutlineMeshSettings source)
    {
        OutlineMeshSettings copy = new OutlineMeshSettings();
        copy.CopyFrom(source);
        return copy;
    }

    static string BothWays(OutlineMeshSettings first, OutlineMeshSettings second)
    {
        return BenchText.Of(first.Equals(second)) + "/" + BenchText.Of(second.Equals(first));
    }

    // The loaded mesh settings against a copy of them with one field changed,
    // both ways round: "<loaded equals copy>/<copy equals loaded>".
    public static string MeshSettingsAfterChanging(string field)
    {
        OutlineMeshSettings loaded = Holder().meshSettings;
        OutlineMeshSettings copy = CopyOf(loaded);
        RecordText.Change(copy, field, loaded.material, loaded.edgeMaterial);
        return BothWays(loaded, copy);
    }

    public static string ObjectScaleAfterChanging(string field)
    {
        ObjectScaleSettings loaded = Holder().objectScale;
        ObjectScaleSettings copy = new ObjectScaleSettings();
        copy.CopyFrom(loaded);
        RecordText.Change(copy, field, loaded.prefab, BenchScene.Find("Other Prefab"));
        return BenchText.Of(loaded.Equals(copy)) + "/" + BenchText.Of(copy.Equals(loaded));
    }

    public static void MakeOtherPrefab() { BenchScene.MakeInactive("Other Prefab"); }

    // Copies of the loaded mesh settings, by case: "outlines" as loaded,
    // "no outlines" with the source's outlines none, "none in the copy" and
    // "none in the source" with one side's outlines set to none after the
    // copy, "source edited" with a point of the source moved after the copy,
    // "self" a record copied from itself (against a copy made before). Gives
    // "no points" with the source's first outline without a point array,
    // "no points in the copy" with the copy's first outline losing its point
    // array after the copy. Gives "<equal both ways> deep=<no outline or
    // point array shared> generated=<the copy's run-time field>", the
    // source's run-time field being set.
    public static string CopyCase(string name)
    {
        OutlineMeshSettings source = CopyOf(Holder().meshSettings);
        source.generated = "built";
        if (name == "no outlines")
            source.outlines = null;
        else if (name == "no points")
            source.outlines[0].points = null;
        OutlineMeshSettings copy = CopyOf(source);
        if (name == "none in the copy")
            copy.outlines = null;
        else if (name == "no points in the copy")
            copy.outlines[0].points = null;
        else if (name == "none in the source")
            source.outlines = null;
        else if (name == "source edited")
            source.outlines[1].points[1] = new Vector2(7.0f, 7.0f);
        else if (name == "self")
            source.CopyFrom(source);
        return BothWays(source, copy) + " deep=" + BenchText.Of(SharesNothing(source.outlines, copy.outlines)) +
               " generated=" + (copy.generated == null ? "none" : copy.generated.ToString());
    }

    static bool SharesNothing(Outline[] first, Outline[] second)
    {
        if (first == null || second == null)
            return true;
        if (object.ReferenceEquals(first, second))
            return false;
        for (int index = 0; index < Math.Min(first.Length, second.Length); ++index)
        {
            if (object.ReferenceEquals(first[index], second[index]) ||
                (first[index].points != null && object.ReferenceEquals(first[index].points, second[index].points)))
                return false;
        }
        return true;
    }

    // The loaded mesh settings' first outline against a copy changed by case:
    // its first point moved along x by distance ("moved"), its closed flag
    // flipped ("closed"), a point added ("added"). Gives "<outline equal
    // both ways>/<settings equal both ways>".
    public static string OutlineCase(string name, float distance)
    {
        OutlineMeshSettings loaded = Holder().meshSettings;
        OutlineMeshSettings copy = CopyOf(loaded);
        Outline outline = copy.outlines[0];
        if (name == "moved")
            outline.points[0] = outline.points[0] + new Vector2(distance, 0.0f);
        else if (name == "closed")
            outline.closed = !outline.closed;
        else if (name == "added")
        {
            Vector2[] points = new Vector2[outline.points.Length + 1];
            Array.Copy(outline.points, points, outline.points.Length);
            outline.points = points;
        }
        Outline original = loaded.outlines[0];
        return BenchText.Of(original.Equals(outline) && outline.Equals(original)) + "/" +
               BenchText.Of(loaded.Equals(copy) && copy.Equals(loaded));
    }
}

// A registry made in code for a table of steps, with objects "A" to "C"
// made here; entries name them ("null" for a null entry, any other name a
// text in the plain list). Objects stay named entries after they were
// destroyed.
public static class ObjectRegistryChecks
{
    static ObjectRegistry registry;
    static Dictionary<string, GameObject> objects = new Dictionary<string, GameObject>();

    public static void Make()
    {
        registry = new ObjectRegistry();
        foreach (string name in new string[] { "A", "B", "C" })
            objects[name] = BenchScene.Make(name);
    }

    static GameObject Entry(string name) { return name == "null" ? null : objects[name]; }

    public static void Add(string list, string name)
    {
        if (list == "primary")
            registry.AddPrimary(Entry(name));
        else
            registry.AddSecondary(Entry(name));
    }

    // Appends the entry without any check.
    public static void Append(string list, string name)
    {
        if (list == "plain")
            registry.plain.Add(objects.ContainsKey(name) ? (object)objects[name] : (name == "null" ? null : name));
        else if (list == "primary")
            registry.primary.Add(Entry(name));
        else
            registry.secondary.Add(Entry(name));
    }

    public static void Clean(string list)
    {
        if (list == "primary")
            registry.CleanPrimary();
        else if (list == "secondary")
            registry.CleanSecondary();
        else
            registry.CleanPlain();
    }

    // "primary=[..] secondary=[..] plain=[..]": engine objects by name
    // ("destroyed" once destroyed), null entries as "null", texts as they
    // are.
    public static string Lists()
    {
        return "primary=" + Entries(registry.primary) + " secondary=" + Entries(registry.secondary) +
               " plain=" + Entries(registry.plain);
    }

    static string Entries(IEnumerable list)
    {
        StringBuilder text = new StringBuilder("[");
        string separator = "";
        foreach (object entry in list)
        {
            text.Append(separator);
            separator = ",";
            OrvexEngine.Object engineObject = entry as OrvexEngine.Object;
            if (object.ReferenceEquals(entry, null))
                text.Append("null");
            else if (!object.ReferenceEquals(engineObject, null))
                text.Append(engineObject ? engineObject.name : "destroyed");
            else
                text.Append(entry.ToString());
        }
        return text.Append("]").ToString();
    }
}

// Scripts that use the engine's AnimationCurve, and behaviours whose curve
// fields the script-field walk stores.
using System;
using System.Text;
using System.Threading;
using OrvexEngine;

public class CurveHolder : MonoBehaviour
{
    public AnimationCurve curve;
    public int after;
}

[Serializable]
public class CurveBox
{
    public AnimationCurve curve;
}

public class NestedCurveHolder : MonoBehaviour
{
    public CurveBox box;
    public int after;
}

public class CurveBoxArrayHolder : MonoBehaviour
{
    public CurveBox[] boxes;
}

public static class CurveProbe
{
    public static string Describe(AnimationCurve curve)
    {
        if (curve == null)
            return "null";
        StringBuilder text = new StringBuilder();
        foreach (Keyframe key in curve.keys)
            text.AppendFormat("({0} {1} {2} {3})", key.time, key.value, key.inTangent, key.outTangent);
        text.AppendFormat(" pre {0} post {1}", (int)curve.preWrapMode, (int)curve.postWrapMode);
        return text.ToString();
    }

    public static AnimationCurve Sample()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(0, 1, 0, 2), new Keyframe(1, 3, 4, 0));
        curve.preWrapMode = WrapMode.PingPong;
        curve.postWrapMode = WrapMode.Loop;
        return curve;
    }

    public static void Fill(CurveHolder holder)
    {
        holder.curve = Sample();
        holder.after = 77;
    }
    public static void FillNested(NestedCurveHolder holder)
    {
        holder.box = new CurveBox();
        holder.box.curve = Sample();
        holder.after = 78;
    }
    public static string DescribeHolder(CurveHolder holder) { return Describe(holder.curve) + " after " + holder.after; }
    public static string DescribeNested(NestedCurveHolder holder)
    {
        return (holder.box == null ? "no box" : Describe(holder.box.curve)) + " after " + holder.after;
    }
    public static int BoxCount(CurveBoxArrayHolder holder) { return holder.boxes == null ? -1 : holder.boxes.Length; }

    public static string Constructors()
    {
        AnimationCurve empty = new AnimationCurve();
        AnimationCurve two = new AnimationCurve(new Keyframe(0, 1, 2, 3), new Keyframe(1, 4, 5, 6));
        return empty.length + " " + Describe(two);
    }

    public static string KeysComeBackSorted()
    {
        AnimationCurve curve = new AnimationCurve();
        curve.keys = new Keyframe[] { new Keyframe(2, 20, 0, 0), new Keyframe(0, 0, 0, 0), new Keyframe(1, 10, 0, 0) };
        string sorted = Describe(curve);
        curve.keys = null;
        return sorted + " | " + curve.length + " " + curve.keys.Length;
    }

    // NaN times give the sort no order; they go last and the other keys stay sorted.
    public static string KeysWithNaNTimes()
    {
        Keyframe[] keys = new Keyframe[40];
        for (int i = 0; i < keys.Length; ++i)
            keys[i] = new Keyframe(i % 3 == 0 ? float.NaN : 40 - i, i, 0, 0);
        AnimationCurve curve = new AnimationCurve(keys);
        Keyframe[] sorted = curve.keys;
        int firstNaN = sorted.Length;
        bool ordered = true;
        for (int i = 0; i < sorted.Length; ++i)
        {
            if (float.IsNaN(sorted[i].time))
                firstNaN = Math.Min(firstNaN, i);
            else if (i >= firstNaN || (i > 0 && sorted[i - 1].time > sorted[i].time))
                ordered = false;
        }
        return sorted.Length + " " + firstNaN + " " + ordered + " " + curve.Evaluate(5);
    }

    static string Index(AnimationCurve curve, int index)
    {
        try
        {
            return curve[index].time.ToString();
        }
        catch (IndexOutOfRangeException e)
        {
            return "IndexOutOfRange '" + e.Message + "'";
        }
    }

    public static string Indexer()
    {
        AnimationCurve curve = Sample();
        return Index(curve, -1) + " " + Index(curve, curve.length) + " " + Index(curve, curve.length - 1);
    }

    static string Raises(Action action)
    {
        try
        {
            action();
            return "none";
        }
        catch (IndexOutOfRangeException e)
        {
            return "IndexOutOfRange '" + e.Message + "'";
        }
    }

    public static string CheckedIndexes()
    {
        AnimationCurve curve = Sample();
        return Raises(() => curve.MoveKey(2, new Keyframe(5, 0, 0, 0))) + " " +
               Raises(() => curve.RemoveKey(-1)) + " " + Raises(() => curve.SmoothTangents(2, 0)) + " " +
               Describe(curve);
    }

    public static string AddKeyAtAnExistingTime()
    {
        AnimationCurve curve = Sample();
        int byKey = curve.AddKey(new Keyframe(1, 9, 9, 9));
        int byValue = curve.AddKey(0, 9);
        return byKey + " " + byValue + " " + Describe(curve);
    }

    public static string EditKeys()
    {
        AnimationCurve curve = new AnimationCurve();
        int first = curve.AddKey(0, 0);
        int second = curve.AddKey(2, 4);
        int middle = curve.AddKey(new Keyframe(1, 1, 0, 0));
        int moved = curve.MoveKey(1, new Keyframe(1.5f, 1, 0, 0));
        int gone = curve.MoveKey(1, new Keyframe(2, 1, 0, 0));
        float value = curve.Evaluate(1);
        curve.RemoveKey(0);
        return first + " " + second + " " + middle + " " + moved + " " + gone + " " + value + " " + Describe(curve);
    }

    public static int PreWrapModeSetToOne()
    {
        AnimationCurve curve = new AnimationCurve();
        curve.preWrapMode = (WrapMode)1;
        return (int)curve.preWrapMode;
    }

    public static string StraightWithEqualTimes()
    {
        AnimationCurve curve = AnimationCurve.Straight(1, 0, 1, 5);
        return curve.length + " " + Describe(curve) + " | " + Describe(AnimationCurve.Flat(0, 1, 2, 3)) + " | " +
               AnimationCurve.Straight(0, 0, 2, 4).Evaluate(1);
    }

    // Made on a thread of their own, whose stack is gone once it is joined: no
    // stale word on a live stack keeps a wrapper.
    public static void MakeGarbage()
    {
        Thread maker = new Thread(() =>
        {
            for (int i = 0; i < 64; ++i)
                new AnimationCurve(new Keyframe(i, i, 0, 0));
        });
        maker.Start();
        maker.Join();
    }

    public static void CollectGarbage()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}

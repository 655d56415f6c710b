// Scripts for the tests of the camera bindings: each check calls the engine
// from C# and hands back what it got, or text the test compares.
using System;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class Checks
{
    delegate void Call();

    // "ok" or the exception's class and message.
    static string Outcome(Call call)
    {
        try
        {
            call();
            return "ok";
        }
        catch (Exception e)
        {
            return e.GetType().Name + "(" + e.Message + ")";
        }
    }

    public static Camera Main() { return Camera.main; }
    public static Camera GetMainCamera() { return Camera.GetMainCamera(); }
    // Whether a wrapper the script kept counts as a live camera.
    public static bool IsLive(Camera camera) { return camera; }
    public static bool EqualsNull(Camera camera) { return camera == null; }

    public static Camera[] All() { return Camera.allCameras; }

    public static RayLine ScreenPointToRay(Camera camera, Vector3 point) { return camera.ScreenPointToRay(point); }
    public static Vector3 ScreenToWorldPoint(Camera camera, Vector3 point) { return camera.ScreenToWorldPoint(point); }
    public static Vector3 ViewportToWorldPoint(Camera camera, Vector3 point) { return camera.ViewportToWorldPoint(point); }
    public static Vector3 WorldToViewportPoint(Camera camera, Vector3 point) { return camera.WorldToViewportPoint(point); }

    public static void SetAspect(Camera camera, float aspect) { camera.aspect = aspect; }
    public static void ResetAspect(Camera camera) { camera.ResetAspect(); }
    public static void ResetProjectionMatrix(Camera camera) { camera.ResetProjectionMatrix(); }
    public static void ResetWorldToCameraMatrix(Camera camera) { camera.ResetWorldToCameraMatrix(); }
    public static void SetRect(Camera camera, Rect rect) { camera.rect = rect; }
    public static void SetPixelRect(Camera camera, Rect rect) { camera.pixelRect = rect; }
    public static void SetOrthographic(Camera camera, bool orthographic) { camera.orthographic = orthographic; }
    public static void SetTransparencySortMode(Camera camera, int mode) { camera.transparencySortMode = mode; }

    // orthographic, orthographicSize and fieldOfView through the properties,
    // then orthographic and fieldOfView through the second entries.
    public static string Reads(Camera camera)
    {
        return camera.orthographic + " " + F(camera.orthographicSize) + " " + F(camera.fieldOfView) + " | " +
               camera.IsOrthographic() + " " + F(camera.GetFieldOfView());
    }

    static string F(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString("x8"); }

    // Every instance member on the camera, one "name=outcome" line each; the
    // lines after a raise show the caller carried on.
    public static string EachInstanceMember(Camera camera)
    {
        Vector3 point = new Vector3(1, 2, 3);
        Rect rect = new Rect(0, 0, 1, 1);
        StringBuilder text = new StringBuilder();
        Action<string, Call> run = (name, call) => text.Append(name).Append("=").Append(Outcome(call)).Append("\n");
        run("ScreenPointToRay", () => camera.ScreenPointToRay(point));
        run("ScreenToWorldPoint", () => camera.ScreenToWorldPoint(point));
        run("ViewportToWorldPoint", () => camera.ViewportToWorldPoint(point));
        run("WorldToViewportPoint", () => camera.WorldToViewportPoint(point));
        run("ResetAspect", () => camera.ResetAspect());
        run("ResetProjectionMatrix", () => camera.ResetProjectionMatrix());
        run("ResetWorldToCameraMatrix", () => camera.ResetWorldToCameraMatrix());
        run("rect", () => camera.rect = rect);
        run("pixelRect", () => camera.pixelRect = rect);
        run("aspect", () => camera.aspect = 2);
        run("set_orthographic", () => camera.orthographic = true);
        run("get_orthographic", () => { bool b = camera.orthographic; });
        run("orthographicSize", () => { float f = camera.orthographicSize; });
        run("fieldOfView", () => { float f = camera.fieldOfView; });
        run("transparencySortMode", () => camera.transparencySortMode = 1);
        text.Append("end");
        return text.ToString();
    }

    // A float getter through a null reference.
    public static string NullFieldOfView()
    {
        Camera camera = null;
        return Outcome(() => { float f = camera.fieldOfView; });
    }
}

// The loops of the camera benchmark: Camera.main and ScreenPointToRay per
// call, and the same shape through two empty internal calls the benchmark
// registers (the bindings' own cost is the difference).
public static class CameraLoops
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Camera EmptyMain();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern RayLine EmptyRay(Camera self, ref Vector3 position);

    public static float MainRays(Vector3 point, int count)
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
            sum += Camera.main.ScreenPointToRay(point).Direction.z;
        return sum;
    }

    public static float EmptyCalls(Vector3 point, int count)
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            Vector3 position = point;
            sum += EmptyRay(EmptyMain(), ref position).Direction.z;
        }
        return sum;
    }
}

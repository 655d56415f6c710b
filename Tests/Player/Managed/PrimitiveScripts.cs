// Makes the built-in primitives from a script, as a game would: a cube and a
// sphere in front of the camera, the other shapes behind it, and asks for two
// shapes the engine does not have.
using System;
using OrvexEngine;

public class PrimitiveMaker : MonoBehaviour
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        cube.transform.Position = new Vector3(-0.8f, 0.0f, 0.0f);
        cube.transform.Rotation = Quaternion.AngleAxis(35.0f, new Vector3(1.0f, 1.0f, 0.0f).Normalized);
        GameObject sphere = GameObject.CreatePrimitive(0);
        sphere.transform.Position = new Vector3(0.8f, 0.0f, 0.0f);
        Vector3 behind = new Vector3(0.0f, 0.0f, -20.0f);
        foreach (int type in new int[] { 1, 2, 4 })
            GameObject.CreatePrimitive(type).transform.Position = behind;
        foreach (int type in new int[] { 5, -1 })
            Console.WriteLine("CreatePrimitive(" + type + ") " + (GameObject.CreatePrimitive(type) == null ? "null" : "made"));
    }
}

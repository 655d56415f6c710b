// Builds a coloured strip of quads from nothing every frame, as the game's
// sprite layer does: vertices, colours, triangles and its own bounds, into the
// strip's mesh filter.
using System;
using OrvexEngine;

public class ProceduralStrip : MonoBehaviour
{
    const int Quads = 6;
    Mesh mesh;
    int builds;

    void Start()
    {
        mesh = new Mesh();
        ((MeshFilter)gameObject.GetComponent(typeof(MeshFilter))).mesh = mesh;
    }

    void Update()
    {
        mesh.Clear();
        Vector3[] vertices = new Vector3[(Quads + 1) * 2];
        Color32[] colours = new Color32[vertices.Length];
        for (int column = 0; column <= Quads; ++column)
        {
            float x = -1.2f + 2.4f * column / Quads;
            float lift = (column % 2 == 0) ? 0.0f : 0.15f;
            byte ramp = (byte)(255 * column / Quads);
            vertices[column * 2] = new Vector3(x, -0.5f + lift, 0.0f);
            vertices[column * 2 + 1] = new Vector3(x, 0.4f + lift, 0.0f);
            colours[column * 2] = new Color32((byte)(255 - ramp), 40, ramp, 255);
            colours[column * 2 + 1] = new Color32(255, ramp, 60, 255);
        }
        int[] triangles = new int[Quads * 6];
        for (int quad = 0; quad < Quads; ++quad)
        {
            int corner = quad * 2;
            int[] two = { corner, corner + 1, corner + 2, corner + 2, corner + 1, corner + 3 };
            Array.Copy(two, 0, triangles, quad * 6, 6);
        }
        mesh.vertices = vertices;
        mesh.colors32 = colours;
        mesh.triangles = triangles;
        mesh.bounds = new Bounds(new Vector3(0.0f, 0.0f, 0.0f), new Vector3(2.4f, 1.3f, 0.2f));
        ++builds;
        Console.WriteLine("strip built " + builds + " times");
    }
}

// Renderers, materials and the ambient light driven from C# in a running
// player, one step per frame the test asks for; each step answers with a
// line the test compares.
using System;
using OrvexEngine;

public class RenderingStage : MonoBehaviour
{
    static GameObject shy, missing, blank;
    static Material doomed;

    static GameObject Cube(string name, float x, float y)
    {
        GameObject cube = GameObject.CreatePrimitive(3);
        cube.name = name;
        cube.transform.Position = new Vector3(x, y, 0.0f);
        return cube;
    }

    // The cubes the steps work on: in a row along the top, and two along
    // the bottom beside the two flat cubes of the level.
    void Start()
    {
        Cube("Lit", -2.5f, 1.2f);
        shy = Cube("Shy", 0.0f, 1.2f);
        GameObject own = Cube("Own", 2.5f, 1.2f);
        missing = Cube("Missing", -2.5f, -1.5f);
        blank = Cube("Blank", 0.0f, -1.5f);
        // The renderer's own copies: made from its shared material, and
        // drawn instead of it.
        Material[] copies = own.renderer.materials;
        copies[0].color = new Color(0.0f, 1.0f, 0.0f, 1.0f);
        // A material whose native object goes at the end of this frame.
        GameObject donor = Cube("Donor", 0.0f, 0.0f);
        doomed = donor.renderer.material;
        Destroy(doomed);
        Destroy(donor);
        // Above the blue cube's queue: drawn after it.
        GameObject.Find("Red").renderer.sharedMaterial.renderQueue = 2100;
    }

    public static string Step(int step)
    {
        switch (step)
        {
            case 1:
                missing.renderer.material = doomed;
                blank.renderer.material = null;
                return "dead material " + (doomed == null ? "null" : "live");
            case 2:
                return "visible " + shy.renderer.isVisible;
            case 3:
                RenderSettings.ambientLight = new Color(0.4f, 0.3f, 0.0f, 1.0f);
                GameObject.Find("Blue").renderer.sharedMaterial.renderQueue = 2200;
                shy.renderer.enabled = false;
                return "disabled";
            case 4:
                string hidden = "visible " + shy.renderer.isVisible;
                shy.renderer.enabled = true;
                return hidden;
            case 5:
                return "visible " + shy.renderer.isVisible;
            case 6:
                return "";
        }
        return "";
    }
}

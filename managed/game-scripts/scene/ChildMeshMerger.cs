using System.Collections.Generic;
using OrvexEngine;

// Draws the active mesh filters of its hierarchy through merged meshes, one
// per material: once, at start, every enabled renderer with a mesh gives its
// material slots to the groups of their materials and is disabled for good.
// One group is drawn by this object (given a mesh filter and a mesh renderer
// when it lacks them), several by new children at this object's pose. The
// merged meshes are in this object's local space. A group is never split:
// the scenes keep each below 65536 vertices (MeshMergeTools).
public class ChildMeshMerger : MonoBehaviour
{
    // The name of the children made for the groups.
    public const string MergedChildName = "Merged Group";
    // The engine's mesh renderer, by class name.
    const string MeshRendererClass = "MeshRenderer";

    // Build the merged meshes as triangle strips when every merged sub-mesh
    // has one.
    public bool useTriangleStrips = true;

    void Start()
    {
        MeshFilter[] filters = ComponentsOfTypeInChildren<MeshFilter>();
        Matrix4x4 worldToLocal = transform.WorldToLocalMatrix;
        MaterialGroups groups = new MaterialGroups();
        foreach (MeshFilter filter in filters)
        {
            Renderer source = filter.renderer;
            Mesh mesh = filter.sharedMesh;
            if (!source || !source.enabled || !mesh)
                continue;
            MeshMergePart part = new MeshMergePart();
            part.mesh = mesh;
            part.transform = worldToLocal * filter.transform.LocalToWorldMatrix;
            Material[] materials = source.sharedMaterials;
            int lastSubMesh = mesh.subMeshCount - 1;
            for (int slot = 0; slot < materials.Length; ++slot)
            {
                // Slots past the last sub-mesh draw the last sub-mesh again.
                part.subMeshIndex = ScalarMath.Minimum(slot, lastSubMesh);
                groups.Add(materials[slot], part);
            }
            source.enabled = false;
        }

        if (groups.Count == 1)
        {
            DrawHere(groups.materials[0], MeshMergeTools.MergeParts(groups.parts[0].ToArray(), useTriangleStrips));
            return;
        }
        for (int index = 0; index < groups.Count; ++index)
            DrawInChild(groups.materials[index],
                        MeshMergeTools.MergeParts(groups.parts[index].ToArray(), useTriangleStrips));
    }

    // This object draws the one group: its own filter and mesh renderer, each
    // added only when missing.
    void DrawHere(Material material, Mesh merged)
    {
        MeshFilter filter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        if (!filter)
            filter = gameObject.AddComponentOfType(typeof(MeshFilter)) as MeshFilter;
        Renderer drawer = GetComponentByName(MeshRendererClass) as Renderer;
        if (!drawer)
            drawer = gameObject.AddComponent(MeshRendererClass) as Renderer;
        // The engine has logged why a component could not be added.
        if (!filter || !drawer)
            return;
        filter.mesh = merged;
        drawer.material = material;
        drawer.enabled = true;
    }

    // A new child at this object's pose draws the group.
    void DrawInChild(Material material, Mesh merged)
    {
        GameObject child = new GameObject(MergedChildName);
        Transform childTransform = child.transform;
        childTransform.parent = transform;
        childTransform.LocalScale = Vector3.One;
        childTransform.LocalRotation = Quaternion.Identity;
        childTransform.LocalPosition = Vector3.Zero;
        MeshFilter filter = child.AddComponentOfType(typeof(MeshFilter)) as MeshFilter;
        Renderer drawer = child.AddComponent(MeshRendererClass) as Renderer;
        if (!filter || !drawer)
            return;
        drawer.material = material;
        filter.mesh = merged;
    }

    // The parts of each material, in the order the materials were first
    // met. Slots without a material (none or destroyed) share one group of
    // their own, drawn without a material: a lookup keyed by none would
    // throw, after renderers were already disabled.
    class MaterialGroups
    {
        public readonly List<Material> materials = new List<Material>();
        public readonly List<List<MeshMergePart>> parts = new List<List<MeshMergePart>>();
        readonly Dictionary<Material, List<MeshMergePart>> byMaterial = new Dictionary<Material, List<MeshMergePart>>();
        List<MeshMergePart> withoutMaterial;

        public int Count { get { return parts.Count; } }

        public void Add(Material material, MeshMergePart part)
        {
            List<MeshMergePart> group;
            if (!material)
            {
                if (withoutMaterial == null)
                    withoutMaterial = NewGroup(null);
                group = withoutMaterial;
            }
            else if (!byMaterial.TryGetValue(material, out group))
            {
                group = NewGroup(material);
                byMaterial.Add(material, group);
            }
            group.Add(part);
        }

        List<MeshMergePart> NewGroup(Material material)
        {
            List<MeshMergePart> group = new List<MeshMergePart>();
            materials.Add(material);
            parts.Add(group);
            return group;
        }
    }
}

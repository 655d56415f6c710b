#pragma once

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Matrix4x4f;
class SkinnedCloth;
struct SkinMeshInfo;
class Transform;
class VBO;

// A renderer that deforms its mesh by the pose of its bones on the CPU, into
// a vertex buffer of its own. Every live instance is in the skinned renderer
// registry (in construction order), which the skinned-mesh update walks once
// per frame (the player-loop pass) and, for renderers with an active skinned
// cloth, from the physics cloth update (the cloth pass).
//
// The player's class registry does not hold this class: no scene or file
// makes one, and the update runs over an empty registry. Code (tests, later
// subsystems) constructs it directly. It stores nothing beyond the renderer
// fields.
//
// Skinned vertices are expressed in the root space: the root bone's world
// space without scale (or, with skin flag 4, world space moved to the root's
// position).
class SkinnedMeshRenderer : public Renderer, public MeshSkinningUser
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, kClassIDSkinnedMeshRenderer, false)

public:
    // Skin flags of a pass.
    enum
    {
        // Write into the skinned vertex copy instead of the vertex buffer.
        kSkinToVertexCopy = 2,
        // The root matrix only removes the root's world position.
        kSkinRootPositionOnly = 4,
        // Marks the player-loop pass; no effect of its own.
        kSkinPlayerLoopPass = 8,
    };

    // Joins the registry; refill pending.
    SkinnedMeshRenderer(MemLabel label, ObjectCreationMode mode);
    // Leaves the registry, the last-pass array and the mesh's skinned users,
    // and deletes the vertex buffer, also when no device is installed any
    // more.
    ~SkinnedMeshRenderer() override;

    // BaseRenderer
    // Draws the submesh from the renderer's own vertex buffer once a pass has
    // filled it; nothing before.
    void Render(int subsetIndex, const ChannelBinding* channels) override;
    // Renderer
    // The mesh's local bounds; an empty box without a mesh.
    void UpdateLocalAABB() override;
    // MeshSkinningUser
    void ForgetMesh() override;
    void OnMeshBoundsChanged() override;

    // The skinned mesh: also the cached mesh, and the renderer joins its
    // skinned users. Sets refill pending.
    void SetMesh(Mesh* mesh);
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // Bone i drives the vertices whose influences name index i.
    void SetBones(const std::vector<PPtr<Transform>>& bones) { m_Bones = bones; }
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    // 1, 2 or 4 bones per vertex; 0 takes the current quality level's.
    void SetQuality(int quality) { m_Quality = quality; }
    int GetQuality() const { return m_Quality; }
    // The skinned cloth that takes this renderer's skinned vertices, or null;
    // set by the cloth component.
    void SetCloth(SkinnedCloth* cloth) { m_Cloth = cloth; }
    SkinnedCloth* GetCloth() const { return m_Cloth; }
    // Null until the first successful preparation.
    VBO* GetVBO() const { return m_VBO; }
    // The cloth pass's destination: the mesh's vertex data size, kept once
    // grown.
    const dynamic_array<UInt8>& GetSkinnedVertexCopy() const { return m_SkinnedVertexCopy; }
    // The channels the mesh had at the last preparation, and those a copy
    // into the vertex buffer asked for that the mesh lacked.
    UInt32 GetChannelMask() const { return m_ChannelMask; }
    UInt32 GetMissingChannelMask() const { return m_MissingChannelMask; }
    bool IsRefillPending() const { return m_RefillPending; }

    // The passes. playerLoopPass false is the cloth pass, which skins only
    // the renderers with an active cloth (flags 6 while the world runs,
    // else 2); the player-loop pass skins the others (flags 8). Every taken
    // renderer is skinned, seen or not.
    static void UpdateAllSkinnedMeshes(bool playerLoopPass);
    // Fills info for one renderer (the skinning matrices, the vertex buffer,
    // the layout); false when it cannot be skinned this pass, with nothing
    // left allocated in info.
    static bool PrepareSkin(SkinnedMeshRenderer& renderer, SkinMeshInfo& info, UInt32 channelMask, int flags);
    // out[i] = root x bone i's world matrix x bind pose i; a missing bone
    // counts as the identity. false when no bone resolves.
    static bool CalculateSkinningMatrices(SkinnedMeshRenderer& renderer, const Matrix4x4f& root, Matrix4x4f* out,
                                          int boneCount);
    // The bones' world matrices (identity for a missing bone); whether at
    // least one bone resolved.
    static bool CalculateBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int boneCount);
    // Stamps the mesh with fence, then has the device skin info into the
    // vertex buffer (or, with flag 2, into the skinned vertex copy).
    static void SubmitSkin(SkinnedMeshRenderer& renderer, SkinMeshInfo& info, UInt32 fence, int flags);
    // The root bone when it is a live Transform, else the renderer's
    // transform for rendering.
    static Transform* GetRootBoneTransform(const SkinnedMeshRenderer& renderer);
    // The mesh reference resolved.
    static Mesh* GetMesh(const SkinnedMeshRenderer& renderer);
    // The quality when set, else the current quality level's blendWeights.
    static int GetBonesPerVertex(const SkinnedMeshRenderer& renderer);
    // Hands the cloth the skinned vertices of info (positions, normals and
    // tangents in the skinned vertex copy).
    static void PassSkinToCloth(SkinnedMeshRenderer& renderer, const SkinMeshInfo& info);
    // After the cloth step: copies each last-pass renderer's skinned vertex
    // copy into its vertex buffer (at most the mapped size); a renderer whose
    // buffer cannot be mapped is skipped.
    static void UploadClothVertices();
    // The renderers prepared in the most recent pass, in registry order.
    static const dynamic_array<SkinnedMeshRenderer*>& GetLastPassRenderers();

    // Seam of the skinned cloth: takes the skinned positions (normals and
    // tangents may be null) as the cloth's input vertices. Empty while no
    // cloth component is built.
    static void (*s_SetClothSkinnedVertices)(SkinnedCloth& cloth, const UInt8* positions, const UInt8* normals,
                                             const UInt8* tangents, int stride);

    static void RegisterClass();
    // The player-loop slot; the registry and the last-pass array.
    static void InitializeClass();
    static void CleanupClass();

private:
    ListNode<SkinnedMeshRenderer> m_RegistryNode{this};
    Mesh::SkinningUserNode m_SkinningUserNode{this};
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    int m_Quality = 0;
    VBO* m_VBO = nullptr;
    dynamic_array<UInt8> m_SkinnedVertexCopy{kMemSkinning};
    UInt32 m_ChannelMask = 0;
    UInt32 m_MissingChannelMask = 0;
    bool m_RefillPending = true;
    SkinnedCloth* m_Cloth = nullptr;
    // The vertex count and channels of the last copy into the vertex buffer:
    // the device maps the buffer at that size, so a mesh that differs must be
    // copied again before it is skinned into it.
    UInt32 m_CopiedVertexCount = 0;
    UInt32 m_CopiedChannels = 0;
    bool m_HasCopy = false;
};

#pragma once

class VBO;

// One skinning job: the fields the device's skinning front end touches. The
// skinning kernel fills the rest of its inputs in.
struct SkinMeshInfo
{
    // Where the deformed vertices go; the mapped stream of vbo when one is
    // given.
    void* outVertices = nullptr;
    VBO* vbo = nullptr;
    // Temporary output the job allocated, released once it is done.
    void* tempBuffer = nullptr;
};

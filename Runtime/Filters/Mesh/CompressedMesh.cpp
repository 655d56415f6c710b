#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <atomic>

namespace
{
std::atomic<const CompressedMesh::Codec*> gCodec{nullptr};
}

const CompressedMesh::Codec* CompressedMesh::SetCodec(const Codec* codec)
{
    return gCodec.exchange(codec);
}

bool CompressedMesh::Compress(Mesh& mesh, int level)
{
    const Codec* codec = gCodec.load();
    if (codec == nullptr || codec->compress == nullptr)
        return false;
    if (codec->compress(*this, mesh, level))
        return true;
    *this = CompressedMesh();
    return false;
}

bool CompressedMesh::Decompress(Mesh& mesh)
{
    const Codec* codec = gCodec.load();
    if (codec == nullptr || codec->decompress == nullptr)
        return false;
    return codec->decompress(*this, mesh);
}

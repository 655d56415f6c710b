// Writes the seeds of FuzzNavMeshTile into the folder named on the command
// line: the baked test level's tile in each tile form (plain, with the
// height-mesh flag, with a terrain record, without the off-mesh link) and
// the default stored forms of the two navigation managers.

#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Tests/NavMesh/Support/NavMeshTestSupport.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
bool WriteSeed(const std::string& path, unsigned char form, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.put(char(form));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    InitializeNavMeshTestClasses();
    const std::vector<unsigned char> tile = BakeTestTile();
    bool written = WriteSeed(folder + "/tile", 0, tile) && WriteSeed(folder + "/tile-height-mesh", 2, tile) &&
                   WriteSeed(folder + "/tile-terrain", 4, tile) &&
                   WriteSeed(folder + "/tile-without-link", 0, BakeTestTile(false));

    ObjectHandle<NavMeshLayers> layers = ProduceForTest<NavMeshLayers>();
    layers->Reset();
    ObjectHandle<NavMeshSettings> settings = ProduceForTest<NavMeshSettings>();
    const std::vector<unsigned char> layerBytes = WriteObjectToBytes(*layers);
    const std::vector<unsigned char> settingBytes = WriteObjectToBytes(*settings);
    std::vector<unsigned char> managers = {static_cast<unsigned char>(layerBytes.size() & 0xFF),
                                           static_cast<unsigned char>(layerBytes.size() >> 8)};
    managers.insert(managers.end(), layerBytes.begin(), layerBytes.end());
    managers.insert(managers.end(), settingBytes.begin(), settingBytes.end());
    written = written && WriteSeed(folder + "/managers", 1, managers);
    if (!written)
    {
        std::fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

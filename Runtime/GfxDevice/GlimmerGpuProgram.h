#pragma once

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <memory>
#include <string>
#include <vector>

class GpuProgram;
class ShaderErrors;

namespace Glimmer
{
// One compiled keyword variant of a shader program block, as the device reads
// it: its uniform records (one set, or one per fog mode, selected through
// four pointers), the channel binding of its vertex inputs, and the device
// program made from its text, which it owns.
class GpuProgram
{
public:
    // An empty parameter set and binding; no device program yet.
    GpuProgram();
    // Then the device program of text, made by the installed device
    // (GfxDevice::CreateGpuProgram); errors receive what it reports.
    GpuProgram(const std::string& text, ShaderErrors& errors);
    ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Four empty parameter sets when perFogMode, else one; the fog-mode
    // pointers select set i, or set 0 for all.
    void SetupParameters(bool perFogMode);
    GpuProgramParameters& GetParams(int fogMode) { return *m_ParamsForFog[fogMode]; }

    ChannelBinding& GetChannels() { return m_Channels; }
    const ChannelBinding& GetChannels() const { return m_Channels; }

    ::GpuProgram* GetGpuProgram() const { return m_GpuProgram.get(); }
    // Takes ownership.
    void SetGpuProgram(::GpuProgram* program);
    // Destroys the device program and the parameter sets.
    void DestroyPrograms();

private:
    std::vector<std::unique_ptr<GpuProgramParameters>> m_Params;
    GpuProgramParameters* m_ParamsForFog[kFogModeCount] = {};
    ChannelBinding m_Channels;
    std::unique_ptr<::GpuProgram> m_GpuProgram;
};
} // namespace Glimmer

#pragma once

// Test aid for the combiner stages of both OpenGL ES devices: while it lives,
// the sheet seam answers environment name n with envs[n] and the
// texture-environment seam hands the prepared data to the device as the
// shader library does; the seams are restored at the end.

#include "External/glimmer/Library/TexEnv.h"
#include "External/glimmer/Library/TexEnvData.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

#include <vector>

class ScopedStageEnvironments
{
public:
    explicit ScopedStageEnvironments(std::vector<Glimmer::TexEnv>& envs) : m_Saved(GetGfxDeviceSeams())
    {
        s_Envs = &envs;
        GetGfxDeviceSeams().getSheetTexEnv = [](const Glimmer::PropertySheet*, int name, TextureDimension)
        { return &(*s_Envs)[static_cast<size_t>(name)]; };
        GetGfxDeviceSeams().applyTexEnvData = ApplyTexEnvData;
    }
    ~ScopedStageEnvironments()
    {
        GetGfxDeviceSeams() = m_Saved;
        s_Envs = nullptr;
    }
    ScopedStageEnvironments(const ScopedStageEnvironments&) = delete;
    ScopedStageEnvironments& operator=(const ScopedStageEnvironments&) = delete;

private:
    static inline std::vector<Glimmer::TexEnv>* s_Envs = nullptr;
    GfxDeviceSeams m_Saved;
};

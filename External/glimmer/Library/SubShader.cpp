/*
 * Keeps a subshader's pass list with its reference counts and derives from it what the render
 * loops need. PruneAndCheckSupported may remove passes, and ComputePathMask and ComputeChannels
 * work on the passes present when they run, so results computed before pruning can still include a
 * removed pass.
 */
#include "External/glimmer/Library/SubShader.h"

#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/Program.h"

#include <algorithm>

namespace Glimmer
{
// The vector copy duplicates only the pointers, so each pass needs its own extra reference to
// balance the Release in the destructor.
SubShader::SubShader(const SubShader& other)
    : m_Passes(other.m_Passes), m_ValidPassCount(int(other.m_Passes.size())), m_Tags(other.m_Tags),
      m_Channels(other.m_Channels), m_LOD(other.m_LOD)
{
    for (Pass* pass : m_Passes)
        pass->AddRef();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_ValidPassCount;
}

// The usable count is lowered from its current value, not recounted, so each run subtracts the
// shadow passes it keeps. Returning false stops at the first unsupported pass and leaves earlier
// removals in place.
bool SubShader::PruneAndCheckSupported(const PropertySheet* sheet)
{
    const int lightModeTag = InternTag("LIGHTMODE");
    const int shadowCaster = InternTag("SHADOWCASTER");
    const int shadowCollector = InternTag("SHADOWCOLLECTOR");
    const int vertexLMRGBM = InternTag("VertexLMRGBM");
    for (size_t index = 0; index < m_Passes.size();)
    {
        Pass* pass = m_Passes[index];
        if (pass->CanApply(sheet))
        {
            ++index;
            continue;
        }
        const int lightMode = pass->GetTag(lightModeTag);
        if (lightMode != -1 && (lightMode == shadowCaster || lightMode == shadowCollector))
        {
            --m_ValidPassCount;
            ++index;
        }
        else if (lightMode != -1 && lightMode == vertexLMRGBM)
        {
            pass->Release();
            // The index is not advanced, because erasing moves the next pass into this position.
            m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(index));
            --m_ValidPassCount;
        }
        else
            return false;
    }
    return true;
}

// Path bits are 1 for vertex, 2 for vertex lightmap, 4 for forward base and 8 for prepass; passes
// for vertex and forward base together give 5. The results are cleared first, so the method can be
// run again.
void SubShader::ComputePathMask()
{
    m_PathMask = 0;
    m_HasForwardAdd = 0;
    m_ForwardAddUsesShadows = 0;
    bool anyAlways = false;
    for (Pass* pass : m_Passes)
    {
        switch (pass->InitLightMode())
        {
        case kLightModeAlways:
            anyAlways = true;
            break;
        case kLightModeVertex:
            m_PathMask |= 1;
            break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM:
            m_PathMask |= 2;
            break;
        case kLightModeForwardBase:
            m_PathMask |= 4;
            break;
        case kLightModeForwardAdd:
            // Forward add sets no path bit, so alone it leaves the mask at 0.
            m_HasForwardAdd = 1;
            for (Program* program : pass->GetState().programs)
            {
                if (program == nullptr)
                    continue;
                // The program's shadow flag is updated before it is read in the next step.
                program->UpdateShadowFlag();
                if (program->HasShadowVariants())
                    m_ForwardAddUsesShadows = 1;
            }
            break;
        case kLightModePrepassBase:
        case kLightModePrepassFinal:
            m_PathMask |= 8;
            break;
        default:
            break;
        }
    }
    // A subshader with only "ALWAYS" passes is offered to the vertex and forward paths, 1 | 4.
    if (m_PathMask == 0 && anyAlways)
        m_PathMask = 5;
}

void SubShader::ComputeChannels(const PropertySheet* sheet)
{
    m_Channels = 0;
    for (Pass* pass : m_Passes)
        m_Channels |= pass->CalculateChannels(sheet);
}

void SubShader::AddReferencedProperty(int name)
{
    if (name == -1)
        return;
    if (std::find(m_ReferencedProperties.begin(), m_ReferencedProperties.end(), name) == m_ReferencedProperties.end())
        m_ReferencedProperties.push_back(name);
}

int SubShader::GetTag(int name) const
{
    // A find is used because operator[] would insert the missing tag.
    const TagMap::const_iterator found = m_Tags.find(name);
    return found != m_Tags.end() ? found->second : -1;
}
} // namespace Glimmer

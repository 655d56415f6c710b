/*
 * Turns a parsed shader into what the renderer uses: fallback subshaders are appended, unsupported
 * ones are dropped, and one subshader is chosen for each render path. ResolveFallback belongs
 * before ResolveDependencies, which prunes and computes channels over the whole list. PostLoad
 * comes last, because it stores indices into that list and a later removal would shift them. Both
 * resolve steps collect the ids of the shaders they find in m_DependencyShaders.
 */
#include "External/glimmer/Library/IntShader.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Glimmer
{
namespace
{
// The source name and line under which a bad queue is logged.
const char* const kIntShaderSource = "External/glimmer/Library/intshader";
const int kUndefinedQueueLine = 188;

struct QueueName
{
    const char* name;
    int queue;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};
} // namespace

bool ParseRenderQueue(const std::string& text, int& queue)
{
    std::string upper(text);
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can produce.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    for (const QueueName& entry : kQueueNames)
    {
        const size_t length = strlen(entry.name);
        // A prefix match only. Text shorter than the name compares unequal, so the pointer
        // arithmetic below stays inside the string.
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        // The offset comes from tag text: read it in 64 bits and saturate the
        // sum, which may leave the int range.
        const char* start = upper.c_str() + length;
        char* end = nullptr;
        errno = 0;
        // "Transparent+10" leaves "+10" to read and gives 3010; "Geometry-100" gives 1900.
        // "Geometry + 5" converts nothing, since the sign is not followed directly by a digit.
        long long offset = strtoll(start, &end, 10);
        if (end == start)
            continue;
        // Limiting the offset to 2^40 either way before the addition matters because strtoll
        // returns the largest or smallest 64-bit value on overflow, and adding the base to the
        // former would overflow again.
        offset = std::clamp(offset, -(1LL << 40), 1LL << 40);
        queue = int(std::clamp(offset + entry.queue, (long long)INT_MIN, (long long)INT_MAX));
        return true;
    }
    return false;
}

IntShader::IntShader() = default;

IntShader::~IntShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
}

void IntShader::SetDefaultProperties(PropertySheet* sheet)
{
    // The old reference is dropped before the new pointer is stored, so a caller passing the sheet
    // already held here must own a further reference to it.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

PropertySheet* IntShader::MakeProperties() const
{
    return m_DefaultProperties != nullptr ? new PropertySheet(*m_DefaultProperties) : new PropertySheet();
}

void IntShader::ResolveFallback()
{
    if (m_FallbackName.empty())
        return;
    InstanceID instanceID = 0;
    // A null runtime shader is not found, also when the lookup named a
    // shader: one whose parse is under way has none.
    const IntShader* fallback = GetGlimmerShaderByName(m_FallbackName, instanceID);
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(),
                     m_FallbackName.c_str());
        return;
    }
    // A copy of the list: the fallback may be this shader's own list only
    // through a cycle, which the lookup has already broken.
    const std::vector<SubShader*> source = fallback->m_SubShaders;
    // Each subshader is copied, not shared, because every IntShader deletes the subshaders in its
    // own list.
    for (const SubShader* subShader : source)
        m_SubShaders.push_back(new SubShader(*subShader));
    m_DependencyShaders.push_back(instanceID);
}

void IntShader::ResolveDependencies(ShaderErrors&)
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
    {
        InstanceID instanceID = 0;
        // Only shaders that were found add an id, and a fallback may have added one earlier, so
        // positions in m_DependencyShaders do not match those in m_Dependencies.
        if (GetGlimmerShaderByName(dependency.second, instanceID) != nullptr)
            m_DependencyShaders.push_back(instanceID);
        else
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName().c_str(),
                         dependency.first.c_str(), dependency.second.c_str());
    }

    // Walking backwards keeps the indices still to be visited valid, as erasing an element moves
    // only those behind it.
    for (size_t index = m_SubShaders.size(); index-- > 0;)
    {
        if (!m_SubShaders[index]->PruneAndCheckSupported(m_DefaultProperties))
        {
            delete m_SubShaders[index];
            m_SubShaders.erase(m_SubShaders.begin() + std::ptrdiff_t(index));
        }
    }
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeChannels(m_DefaultProperties);
}

void IntShader::PostLoad()
{
    // The path masks have to be ready before the selection below tests them.
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputePathMask();

    const int limit = m_LOD == -1 ? GetGlobalMaximumShaderLOD() : m_LOD;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_ActiveSubShader[path] = -1;
        for (size_t index = 0; index < m_SubShaders.size(); ++index)
        {
            const SubShader& subShader = *m_SubShaders[index];
            // The first match in list order wins, not the one with the highest LOD. With a limit
            // of 250 and subshaders of LOD 300, 200 and 100 that all serve the path, index 1 is
            // chosen.
            if (subShader.GetLOD() <= limit && (subShader.GetPathMask() & (1 << path)) != 0)
            {
                m_ActiveSubShader[path] = int(index);
                break;
            }
        }
    }
    // A path is served only when no earlier path is served by an earlier
    // subshader; the lightmapped vertex-lit path is exempt.
    for (int path : {0, 2, 3})
    {
        if (m_ActiveSubShader[path] == -1)
            continue;
        // With vertex-lit at index 0 and forward at index 1, forward is cleared; with the indices
        // swapped both stay. Going upwards means a path cleared here no longer counts against
        // later ones. The lightmapped path is not cleared itself but can still clear forward and
        // prepass.
        for (int earlier = 0; earlier < path; ++earlier)
        {
            if (m_ActiveSubShader[earlier] != -1 && m_ActiveSubShader[earlier] < m_ActiveSubShader[path])
            {
                m_ActiveSubShader[path] = -1;
                break;
            }
        }
    }

    // Defaults are set before the early return, so a shader left without subshaders still has a
    // valid queue. A queue text that cannot be parsed leaves this 2000 in place too.
    m_RenderQueue = 2000;
    m_IgnoreProjector = 0;
    if (m_SubShaders.empty())
        return;
    const SubShader& first = *m_SubShaders.front();
    const int queue = first.GetTag(InternTag("QUEUE"));
    if (queue != -1)
    {
        const std::string value = GetTagName(queue);
        if (!ParseRenderQueue(value, m_RenderQueue))
            LogMessageString("Undefined Queue: '" + value + "'", 0, kIntShaderSource, kUndefinedQueueLine,
                             kLogEngineError, 0, 0);
    }
    const int ignoreProjector = first.GetTag(InternTag("IGNOREPROJECTOR"));
    m_IgnoreProjector = ignoreProjector != -1 && ignoreProjector == InternTag("true") ? 1 : 0;
}

int IntShader::GetTag(int name, bool firstSubShaderOnly) const
{
    for (const SubShader* subShader : m_SubShaders)
    {
        const int value = subShader->GetTag(name);
        // With firstSubShaderOnly the loop ends after one subshader, even when its answer is -1.
        if (value != -1 || firstSubShaderOnly)
            return value;
    }
    return -1;
}
} // namespace Glimmer

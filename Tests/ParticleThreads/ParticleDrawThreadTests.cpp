// The particle system renderer's quad generation on the job scheduler: a
// chunk of 2 000 billboards gives the same bytes on the calling thread, in
// two jobs on four workers, and with every job group taken. Headless: the
// recording null device; CI runs this label under ThreadSanitizer.

#include "Runtime/Threads/JobScheduler.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Graphics/ParticleSystem/ParticleDrawTestSupport.h"

namespace
{
TEST_F(ParticleDrawTest, JobsWriteTheSameQuadBytesAsTheCallingThread)
{
    for (int i = 0; i < 2000; ++i)
        AddParticle(*m_System, Vector3f(float(i % 50) * 0.1F, float(i / 50) * 0.1F, 20.0F), 0.1F, float(i) * 0.01F);
    for (int i = 0; i < 2000; ++i)
        m_System->GetParticles().velocity[i] = Vector3f(float(i % 7), 1.0F, 0.5F);
    for (int mode : {0, 1, 2, 3})
    {
        SCOPED_TRACE(mode);
        m_Renderer->SetRenderMode(mode);
        m_Device.Chunks().chunks.clear();
        Draw();
        ASSERT_EQ(Chunks().size(), 1u);
        const std::vector<UInt8> alone = Chunks()[0].bytes;

        CreateJobScheduler(4);
        m_Device.Chunks().chunks.clear();
        Draw();
        ASSERT_EQ(Chunks().size(), 1u);
        EXPECT_EQ(Chunks()[0].bytes, alone);

        JobScheduler& scheduler = *GetJobScheduler();
        std::vector<JobGroupID> taken;
        for (int g = 0; g < scheduler.GetGroupCount(); ++g)
            taken.push_back(scheduler.BeginGroup(0));
        m_Device.Chunks().chunks.clear();
        {
            LogCapture log;
            Draw();
        }
        for (JobGroupID group : taken)
            scheduler.WaitForGroup(group);
        DestroyJobScheduler();
        ASSERT_EQ(Chunks().size(), 1u);
        EXPECT_EQ(Chunks()[0].bytes, alone);
    }
}
} // namespace

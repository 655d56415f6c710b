#pragma once

// How far a threaded load has got: the loaders advance it by one for every
// object they handle (read, skipped or already present), and it publishes
// scale * done / total to a float its owner watches (a load operation's
// progress). Owned by the caller of the loaders, which pass it by pointer and
// accept null. Written by the loading thread only; the published float is a
// progress figure for display and may be read a frame late.
class LoadProgress
{
public:
    LoadProgress() = default;
    // output may be null; scale is the fraction reached once total objects
    // are done.
    LoadProgress(float* output, float scale, float total) : m_Output(output), m_Scale(scale), m_Total(total) {}

    // done = min(done + count, total); publishes scale * done / total, or 1
    // when total is 0.
    void Step(float count = 1.0F);

    void SetOutput(float* output) { m_Output = output; }
    float* GetOutput() const { return m_Output; }
    void SetScale(float scale) { m_Scale = scale; }
    float GetScale() const { return m_Scale; }
    void SetTotal(float total) { m_Total = total; }
    float GetTotal() const { return m_Total; }
    void AddToTotal(float count) { m_Total += count; }
    void SetDone(float done) { m_Done = done; }
    float GetDone() const { return m_Done; }

private:
    float* m_Output = nullptr;
    float m_Scale = 1.0F;
    float m_Total = 0.0F;
    float m_Done = 0.0F;
};

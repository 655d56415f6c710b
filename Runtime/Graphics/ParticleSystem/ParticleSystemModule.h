#pragma once

// The interface of the fifteen modules of a ParticleSystem. Each module is a
// stored structure whose field name and type name are its GetName, beginning
// with "enabled" (bool, then alignment to 4 bytes); CheckConsistency clamps
// its values after every transfer, without a report.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabled) : m_Enabled(enabled) {}
    virtual ~ParticleSystemModule() = default;
    ParticleSystemModule(const ParticleSystemModule&) = default;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = default;

    virtual void CheckConsistency() {}
    // The class name.
    virtual const char* GetName() const = 0;
    // Whether the module's effect can be computed from the particle's age
    // alone, without stepping the simulation.
    virtual bool SupportsProcedural() const = 0;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

protected:
    template <class TransferFunction> void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

    bool m_Enabled;
};

using System;

namespace OrvexEngine
{
// Names the rule by which a tool infers a method's result type from its
// arguments; the rule travels as its text.
public sealed class ResultTypeRuleAttribute : Attribute
{
    private readonly string m_Rule;

    // The member's name, as its text conversion gives it.
    public ResultTypeRuleAttribute(Enum rule) { m_Rule = rule.ToString(); }
    public ResultTypeRuleAttribute(string rule) { m_Rule = rule; }

    public override string ToString() { return m_Rule; }
}
}

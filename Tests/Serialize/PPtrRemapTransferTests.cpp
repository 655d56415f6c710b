/*
 * Runs PPtrRemapTransfer over a nested structure of references and checks both what the ID functor
 * was asked and what ended up in the structure. Holder and Link describe their fields through
 * Transfer; the remapper passes each reference's ID, with the metaflags in force, to
 * RecordingFunctor and stores the answer only when write-back is on. The last test drives the
 * metaflag stack by hand, without a functor.
 */
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Records every visit and maps each ID to its negation.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, int metaFlags) override
    {
        m_Visits.emplace_back(oldInstanceID, metaFlags);
        // None of the test IDs is 0, so a negated value always differs from the original and shows
        // that the reference was rewritten.
        return -oldInstanceID;
    }
    std::vector<std::pair<InstanceID, int>> m_Visits;
};

struct Link
{
    PPtr<Object> m_Target;
    SInt32 m_Weight = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Target, "m_Target", 0x10);
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct Holder
{
    SInt32 m_Number = 1;
    std::string m_Text = "text";
    PPtr<Object> m_Plain;
    PPtr<Object> m_Strong;
    std::vector<PPtr<Object>> m_Children;
    std::vector<Link> m_Links;
    std::set<PPtr<Object>> m_Set;
    std::map<SInt32, PPtr<Object>> m_Map;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Number, "m_Number");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Plain, "m_Plain");
        transfer.Transfer(m_Strong, "m_Strong", 0x10041);
        transfer.Transfer(m_Children, "m_Children", 0x40);
        // The flag on the vector is inherited by its elements: Link adds 0x10 for its target, so
        // the functor sees 0x800 | 0x10 = 0x810.
        transfer.Transfer(m_Links, "m_Links", 0x800);
        transfer.Transfer(m_Set, "m_Set");
        transfer.Transfer(m_Map, "m_Map", 0x1);
    }
};

Holder MakeHolder()
{
    Holder holder;
    holder.m_Plain = Reference(2);
    holder.m_Strong = Reference(4);
    holder.m_Children = {Reference(6), Reference(8)};
    holder.m_Links = {Link{Reference(10), 3}};
    holder.m_Set = {Reference(12)};
    holder.m_Map = {{1, Reference(14)}};
    return holder;
}

TEST(PPtrRemapTransfer, VisitsEveryReferenceWithInheritedMetaflags)
{
    Holder holder = MakeHolder();
    RecordingFunctor functor;
    PPtrRemapTransfer transfer(&functor, 0, true);
    holder.Transfer(transfer);

    // Visits follow the order of the Transfer calls. The number, the string and the weight cause
    // none.
    const std::vector<std::pair<InstanceID, int>> expected = {
        {2, 0}, {4, 0x10041}, {6, 0x40}, {8, 0x40}, {10, 0x810}, {12, 0}, {14, 0x1},
    };
    EXPECT_EQ(functor.m_Visits, expected);
    // Flags pushed on the way into a field must be popped on the way out, or they would leak into
    // the next one.
    EXPECT_EQ(transfer.GetMetaFlags(), 0);
    EXPECT_EQ(holder.m_Plain.GetInstanceID(), -2);
    EXPECT_EQ(holder.m_Children[1].GetInstanceID(), -8);
    EXPECT_EQ(holder.m_Links[0].m_Target.GetInstanceID(), -10);
    EXPECT_EQ(holder.m_Links[0].m_Weight, 3);
    EXPECT_EQ(holder.m_Set.begin()->GetInstanceID(), -12);
    EXPECT_EQ(holder.m_Map.at(1).GetInstanceID(), -14);
    EXPECT_EQ(holder.m_Text, "text");
}

TEST(PPtrRemapTransfer, WithoutWriteBackChangesNothing)
{
    Holder holder = MakeHolder();
    RecordingFunctor functor;
    PPtrRemapTransfer transfer(&functor, 0, false);
    holder.Transfer(transfer);
    // The functor is still asked about all seven references; only its answers are dropped.
    EXPECT_EQ(functor.m_Visits.size(), 7u);
    EXPECT_EQ(holder.m_Plain.GetInstanceID(), 2);
    EXPECT_EQ(holder.m_Children[0].GetInstanceID(), 6);
    EXPECT_EQ(holder.m_Set.begin()->GetInstanceID(), 12);
    EXPECT_EQ(holder.m_Map.at(1).GetInstanceID(), 14);
}

TEST(PPtrRemapTransfer, MetaflagStackPushesTheUnionAndPopsBack)
{
    PPtrRemapTransfer transfer(0, false);
    EXPECT_EQ(transfer.GetMetaFlags(), 0);
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x1);
    // Each level holds the union with the one below, 0x40 | 0x1 = 0x41, so a pop returns to the
    // saved 0x40.
    EXPECT_EQ(transfer.GetMetaFlags(), 0x41);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0x40);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0);
}
} // namespace

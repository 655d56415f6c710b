/*
 * Gathers the IDs of objects reachable through strong references, depth first with an explicit
 * stack, so long chains do not deepen the call stack. GenerateInstanceID has two roles: called
 * from outside it runs the walk, and called back by the transfer that Enter starts it just lists
 * the reference.
 */
#include "Runtime/Serialize/IDCollectorFunctor.h"

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/BaseClasses/Object.h"

bool IDCollectorFunctor::Enter(InstanceID instanceID, int metaFlags, ReferenceList& references)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return false;
    Object* object = Object::IDToPointer(instanceID);
    // The insert doubles as the visited test, which ends cycles; IDs without an object are not
    // collected.
    if (object == nullptr || !m_Collected.insert(instanceID).second)
        return false;

    ReferenceList* outer = m_Listing;
    // A non-null m_Listing switches GenerateInstanceID to listing, so it must be put back once the
    // transfer ends.
    m_Listing = &references;
    PPtrRemapTransfer transfer(this, kNoTransferInstructionFlags, false);
    object->VirtualRedirectTransfer(transfer);
    m_Listing = outer;
    return true;
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID instanceID, int metaFlags)
{
    if (m_Listing != nullptr)
    {
        m_Listing->emplace_back(instanceID, metaFlags);
        return instanceID;
    }

    struct Frame
    {
        ReferenceList references;
        std::size_t next = 0;
    };
    std::vector<Frame> stack(1);
    if (!Enter(instanceID, metaFlags, stack.back().references))
        return instanceID;
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next == frame.references.size())
        {
            stack.pop_back();
            continue;
        }
        // Copied and advanced before the push below, which may reallocate the stack and invalidate
        // frame.
        const std::pair<InstanceID, int> reference = frame.references[frame.next++];
        Frame child;
        if (Enter(reference.first, reference.second, child.references))
            stack.push_back(std::move(child));
    }
    return instanceID;
}

void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected)
{
    IDCollectorFunctor collector(collected);
    // The strong mask lets the root pass Enter's test, so the root is collected too. If its ID is
    // already in the set, nothing is walked.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}

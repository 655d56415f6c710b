/*
 * Checks one stored value against an inclusive range and replaces it in place when it lies
 * outside.
 */
#include "Runtime/BaseClasses/StoredEnumRepair.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

bool RepairStoredEnum(int& value, int first, int last, int fallback, const char* fieldName, const Object& object)
{
    if (value >= first && value <= last)
        return true;
    // Logged before the assignment so that the message shows the bad value: 7 in [0...3] is
    // reported as 7, then replaced.
    ErrorStringObject(Format("CheckConsistency: %s %s is %d, not in the range [%d...%d]. Using %d.",
                             object.GetClassName().c_str(), fieldName, value, first, last, fallback),
                      object.GetInstanceID());
    value = fallback;
    return false;
}

#pragma once

class Object;

// The consistency-check repair of an enumeration read from a file (stored as
// an int): a value outside [first, last] becomes fallback, the class's
// default, and an error names the object's class, the field and the value
// it held. True when the value was in range and stays as it is.
bool RepairStoredEnum(int& value, int first, int last, int fallback, const char* fieldName, const Object& object);

/*
 * Returns the data folder fixed at compile time, or the relative "Data" when none is defined.
 */
#include "Classes/BuiltDataFolder.h"

#ifndef ORVEX_DEFAULT_DATA_DIR
#define ORVEX_DEFAULT_DATA_DIR "Data"
#endif

std::string BuiltDataFolder()
{
    return ORVEX_DEFAULT_DATA_DIR;
}

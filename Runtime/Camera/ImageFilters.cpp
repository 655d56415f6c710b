#include "Runtime/Camera/ImageFilters.h"

void ImageFilters::Prepare(bool, bool)
{
}

#pragma once

// Registers the renderer base classes.
void RegisterFiltersClasses();

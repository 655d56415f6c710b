#pragma once

// Registers the classes of the area (fonts, the line and trail renderers) and
// installs the platform's glyph rasterizer.
void RegisterFiltersMiscClasses();

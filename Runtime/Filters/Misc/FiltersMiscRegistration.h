#pragma once

// Registers the classes of the text area (fonts; the line and trail renderers
// join here) and installs the platform's glyph rasterizer.
void RegisterFiltersMiscClasses();

#pragma once

// Registers the class-ID callbacks of this area's classes, base first.
void RegisterMiscClasses();

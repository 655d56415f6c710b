#pragma once

// Registers the class-ID callbacks of the Input area's classes.
void RegisterInputClasses();

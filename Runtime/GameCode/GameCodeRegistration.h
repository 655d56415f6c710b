#pragma once

// Registers the class-ID callbacks of the GameCode area's classes.
void RegisterGameCodeClasses();

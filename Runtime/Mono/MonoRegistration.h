#pragma once

// Registers the class-ID callbacks of the scripting host's classes.
void RegisterMonoClasses();

#pragma once

// Registers the class-ID callbacks of the object-model classes, base first.
// Object and GlobalGameManager have no callbacks of their own: their
// subclasses' register functions register them.
void RegisterBaseClassesClasses();

#pragma once

// The start-up registration of every class of the player: sets the maximum
// class ID (221) and registers the class-ID callbacks of the 81 classes that
// have their own (every class except Object and GlobalGameManager, which their
// subclasses register). Engine start-up calls it once, before
// Object::InitializeClassRegistry.
void RegisterAllClasses();

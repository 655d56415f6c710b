#pragma once

// The registration of each binding unit, called by RegisterScriptBindings.

// OrvexEngine.Component
void RegisterComponentBindings();
// OrvexEngine.GameObject
void RegisterGameObjectBindings();
// OrvexEngine.Object
void RegisterObjectBindings();
// OrvexEngine.MonoBehaviour
void RegisterMonoBehaviourBindings();
// OrvexEngine.ScriptableObject
void RegisterScriptableObjectBindings();
void RegisterBehaviourBindings();
void RegisterCoroutineBindings();
void RegisterDebugBindings();
// OrvexEngine.Transform
void RegisterTransformBindings();

// The value types the bindings share with the engine assembly, entered into
// the start-up layout check.
void RegisterEngineValueTypeLayouts();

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
// The Math unit: OrvexEngine.Matrix4x4 and OrvexEngine.Quaternion, each
// registered at its own class's place in the order.
void RegisterMatrix4x4Bindings();
void RegisterQuaternionBindings();
// OrvexEngine.Input
void RegisterInputBindings();
// OrvexEngine.Random
void RegisterRandomBindings();
// OrvexEngine.Time
void RegisterTimeBindings();
// OrvexEngine.Transform
void RegisterTransformBindings();

// The value types the bindings share with the engine assembly, entered into
// the start-up layout check.
void RegisterEngineValueTypeLayouts();

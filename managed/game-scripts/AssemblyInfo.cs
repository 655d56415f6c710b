// The game's scripts: a touch physics puzzle of 26 levels, played on the
// engine assembly (OrvexEngine). The folders: gameplay (game state, the level
// table, signed preferences, button input, the touch router and the play
// itself), interface (menus, sprites, text and sound) and scene (small scene
// components). The web-service client is an assembly of its own beside this
// one.
//
// Conventions every type of the assembly keeps:
// - An engine reference (anything derived from OrvexEngine.Object) passes the
//   engine's existence test (the implicit bool conversion, or == and !=
//   against null) before every use. A destroyed object counts as none, and a
//   missing optional reference makes the operation do nothing.
// - Events are multicast delegates behind add and remove accessors; an event
//   is raised only after checking that it has handlers.
// - Nothing starts a thread: all of it runs on the main thread, inside the
//   engine's messages, the coroutines the components start and the engine's
//   delayed calls.
// - Engine operations are called by the engine assembly's names
//   (Transform.MoveBy, PlayerPrefs.StoreInt, ...).
// - Texts that two components must agree on (message names, tags, virtual
//   buttons, scene names) are the constants of GameTexts; a text that one
//   type alone uses stays a constant of that type.
using System.Reflection;

[assembly: AssemblyTitle("GameScripts")]
[assembly: AssemblyDescription("The game's scripts on the Orvex engine assembly")]

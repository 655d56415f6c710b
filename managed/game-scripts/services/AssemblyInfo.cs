// The game-services client, GameServices.dll: the game's link to the outside
// game-services web service (signed form posts, JSON replies) and to its
// analytics events. It is a library of its own, built against the engine
// assembly (OrvexEngine) only; the game's assembly references it, so the
// client never depends on gameplay code.
//
// JsonCodec reads and writes the JSON of every reply; SaturatingConversion
// turns the replies' numbers into integers. ServiceClient is the root (the
// persistent component that hosts the request coroutines), ServiceRequest the
// wire protocol (signed, Base64-wrapped form posts and their replies as
// ServiceResponse, kept per result key by ServiceApiBase), HashText its
// digests and ServiceSettings its addresses, read from an optional file in
// the data folder.
//
// Conventions every type of the assembly keeps (the game's own, see the game
// assembly's AssemblyInfo.cs):
// - An engine reference (anything derived from OrvexEngine.Object) passes the
//   engine's existence test before every use; a destroyed object counts as
//   none, and a missing optional reference makes the operation do nothing.
// - Events are multicast delegates behind add and remove accessors, raised
//   only after checking that they have handlers.
// - Nothing starts a thread: requests are coroutines that wait for their web
//   request on the main thread.
// - Engine operations are called by the engine assembly's names
//   (Debug.Write, WWW.Text, ...).
// - A fixed text of the client (service field names, result keys, addresses)
//   is a constant of the type that uses it; texts several types share are
//   constants of one class of this assembly.
// - Text from the service is outside input: reading it never raises into the
//   caller.
using System.Reflection;

[assembly: AssemblyTitle("GameServices")]
[assembly: AssemblyDescription("The game's web-service client on the Orvex engine assembly")]

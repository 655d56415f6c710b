namespace OrvexEngine
{
// What the master server answered a registration or a host-list query with.
public enum MasterServerEvent
{
    RegistrationFailedGameType = 0,
    RegistrationFailedGameName = 1,
    RegistrationFailedNoServer = 2,
    RegistrationSucceeded = 3,
    HostListReceived = 4,
}
}

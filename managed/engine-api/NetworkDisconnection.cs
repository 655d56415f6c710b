namespace OrvexEngine
{
// Why a network connection ended.
public enum NetworkDisconnection
{
    LostConnection = 20,
    Disconnected = 19,
}
}

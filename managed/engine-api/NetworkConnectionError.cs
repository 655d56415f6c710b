namespace OrvexEngine
{
// Why a connection attempt failed.
public enum NetworkConnectionError
{
    InternalError = -5,
    ConnectCallRefused = -3,
    PeerStartFailed = -2,
    NoError = 0,
    ConnectionFailed = 15,
    AlreadyConnected = 16,
    TooManyConnectedPlayers = 18,
    SecurityKeyMismatch = 21,
    ConnectionBanned = 22,
    InvalidPassword = 23,
    NATTargetNotConnected = 69,
    NATTargetConnectionLost = 71,
    NATPunchthroughFailed = 73,
}
}

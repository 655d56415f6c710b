// One set of the game's credentials for the game-services client. The API
// key is a secret: it only derives the client's request codes and is never
// logged.
public struct ServiceCredentials
{
    public string gameCode;
    public long gameId;
    public string apiKey;

    public ServiceCredentials(string gameCode, long gameId, string apiKey)
    {
        this.gameCode = gameCode;
        this.gameId = gameId;
        this.apiKey = apiKey;
    }
}

// Logs the network messages with their arguments. A client quits once it has
// joined or failed to; a server quits when its first player leaves.
using OrvexEngine;

public class NetworkLogger : MonoBehaviour
{
    void OnPlayerConnected(NetworkPlayer player) { Debug.Write("Player connected: " + player.playerID); }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.Write("Player disconnected: " + player.playerID);
        Application.Quit();
    }

    void OnConnectedToServer()
    {
        Debug.Write("Connected to server");
        Application.Quit();
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        Debug.Write("Failed to connect: " + (int)error);
        Application.Quit();
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason) { Debug.Write("Disconnected: " + (int)reason); }

    void OnFailedToConnectToMasterServer(NetworkConnectionError error)
    {
        Debug.Write("Master server connection failed: " + error);
    }

    void OnMasterServerEvent(MasterServerEvent masterServerEvent)
    {
        Debug.Write("Master server event: " + masterServerEvent);
    }
}

using System;
using OrvexEngine;

// On both levels: says on the console when a player joins or leaves this
// server, when this player joins a server, and when this player's session
// ends (a client's or a server's; the player's --net-server and --net-connect
// options start one). System.Console reaches the console without a log entry.
public class NetworkReporter : MonoBehaviour
{
    void OnPlayerConnected(NetworkPlayer player) { Console.WriteLine("Network: player " + player + " joined"); }

    void OnPlayerDisconnected(NetworkPlayer player) { Console.WriteLine("Network: player " + player + " left"); }

    void OnConnectedToServer() { Console.WriteLine("Network: joined the server"); }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        Console.WriteLine("Network: disconnected (" + reason + ")");
    }
}

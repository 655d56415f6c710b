using System.Collections.Generic;

// The base of every service API class: the latest reply of each kind of
// request, under its result key. A request routine stores its reply with
// SetResponse when it ends; the game polls with GetResponse. Nothing is ever
// removed.
public class ServiceApiBase
{
    const string NoSuchResultMessage = "No reply has been stored under this result key yet.";

    public Dictionary<string, ServiceResponse> responses;

    public ServiceApiBase()
    {
        responses = new Dictionary<string, ServiceResponse>();
    }

    // The stored reply, or an error response (code 1) when none is stored
    // under the key yet.
    public ServiceResponse GetResponse(string key)
    {
        ServiceResponse response;
        if (key != null && responses.TryGetValue(key, out response))
            return response;
        return ServiceResponse.Error(NoSuchResultMessage);
    }

    // Starts a request routine on the client's component; without a client
    // (none yet, or destroyed) the request is not made.
    protected static void StartRoutine(ServiceRoutine routine)
    {
        ServiceClient host = ServiceClient.instance;
        if (host != null)
            host.StartCoroutine(routine);
    }

    // Replaces the reply stored under the key, or adds it.
    public void SetResponse(ServiceResponse response, string key)
    {
        responses[key] = response;
    }
}

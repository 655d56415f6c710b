using System.Collections;
using System.Collections.Generic;

// What one service request ended with: the reply's outcome and data, or the
// reason there is none. errorCode 0 is no error; -1 a reply that could not be
// read (none, not valid JSON, not a JSON object, no status or error code, or
// either of them not a number; message says which, but for a missing
// request); 1 a transport error, an abandoned request, an empty reply or a
// result key with no stored reply; any other code comes from the service.
public class ServiceResponse
{
    const string NoErrorText = "No error.";
    const string GeneralErrorText = "The service's reply could not be read.";
    const string UnlistedCodeText = "The service reported an error this client does not know.";

    // One text per known code of the service. 1 to 4 are the protocol's,
    // 100 to 6021 and 602101 to 602108 those of the service's API groups.
    static readonly Dictionary<int, string> CodeTexts = new Dictionary<int, string>
    {
        { 1, "The service could not be reached or sent no reply." },
        { 2, "The service did not accept the request." },
        { 3, "The service did not accept the request's signature." },
        { 4, "The service is not available for this game." },
        { 100, "The statistics request failed." },
        { 200, "The leaderboard request failed." },
        { 201, "No leaderboard of that name." },
        { 202, "The score has no player name." },
        { 203, "The score has no points." },
        { 204, "The score was not accepted." },
        { 205, "The leaderboard cannot be sorted that way." },
        { 206, "The leaderboard's period is not known." },
        { 207, "The leaderboard's page is out of range." },
        { 208, "The score's check did not match." },
        { 209, "The player may not post scores." },
        { 300, "The game value request failed." },
        { 400, "The player level request failed." },
        { 401, "The rating must lie between 1 and 10." },
        { 402, "No player level with that id." },
        { 403, "The player level has already been rated." },
        { 404, "The player level has no name." },
        { 405, "The player level has no data." },
        { 406, "A player level of that name exists already." },
        { 500, "The data store request failed." },
        { 600, "The lookup request failed." },
        { 601, "The lookup found nothing." },
        { 6021, "The data store object could not be saved." },
        { 602101, "The data store object has no class name." },
        { 602102, "No data store object with that id." },
        { 602103, "The data store object's password does not match." },
        { 602104, "The data store object is too large." },
        { 602105, "The data store object has too many values." },
        { 602106, "A pointer of the data store object is not valid." },
        { 602107, "The data store query is not valid." },
        { 602108, "The data store is full." },
    };

    public string message;
    public Hashtable jsonObject;
    public ArrayList jsonArray;
    public Dictionary<string, string> values;
    public List<PlayerLevel> levelList;
    public List<LeaderboardScore> scoreList;
    public DataStoreObject dataObject;
    public List<DataStoreObject> dataObjectList;
    public bool success;
    public int errorCode;
    public long totalCount;

    public ServiceResponse()
    {
        values = new Dictionary<string, string>();
    }

    // A transport error (code 1) with its text.
    public static ServiceResponse Error(string message)
    {
        ServiceResponse response = new ServiceResponse();
        response.errorCode = 1;
        response.message = message;
        return response;
    }

    public static ServiceResponse GeneralError()
    {
        ServiceResponse response = new ServiceResponse();
        response.errorCode = -1;
        return response;
    }

    // A reply that could not be read (code -1), with what was wrong.
    public static ServiceResponse Unreadable(string message)
    {
        ServiceResponse response = GeneralError();
        response.message = message;
        return response;
    }

    public static ServiceResponse ErrorCode(int code)
    {
        ServiceResponse response = new ServiceResponse();
        response.errorCode = code;
        return response;
    }

    public string GetValue(string name)
    {
        return values[name];
    }

    // The message when there is one; else the no-error text for a success or
    // code 0; else the code's text, or the text for unlisted codes.
    public string ErrorMessage
    {
        get
        {
            if (!string.IsNullOrEmpty(message))
                return message;
            if (success || errorCode == 0)
                return NoErrorText;
            if (errorCode == -1)
                return GeneralErrorText;
            string text;
            return CodeTexts.TryGetValue(errorCode, out text) ? text : UnlistedCodeText;
        }
    }
}

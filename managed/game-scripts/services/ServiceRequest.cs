using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using OrvexEngine;

// The service's wire protocol. A request is one form field posted to the
// service address: its parameters as "name=value" items (values escaped),
// followed by three signatures, joined with "&", wrapped in Base64 and
// escaped once more. A reply is a JSON object with a status, an error code
// and, on success, data; it becomes a ServiceResponse.
//
// The address fields are built by SetUpAddresses from the client's settings
// (ServiceSettings) and identity (ServiceClient), so ServiceClient.Initialize
// runs before any request is built.
public static partial class ServiceRequest
{
    public const string GameIdParameterPrefix = "?gameid=";
    public const string QuerySuffix = "&nocache";
    public const string RandomParameterPrefix = "=";
    public const string AddressTerminator = "&";
    public const string EqualsSeparator = "=";
    public const string ParameterSeparator = "&";
    public const string NonceParameter = "nonce";
    public const string TimestampParameter = "timestamp";
    public const string SectionParameter = "section";
    public const string ActionParameter = "action";
    public const string SignatureParameter = "signature";
    public const string PayloadField = "data";
    public const string StatusMember = "status";
    public const string ErrorCodeMember = "errorcode";
    public const string DataMember = "data";

    // Random address parameters lie in 0 ... RandomLimit - 1.
    public const int RandomLimit = 10000000;
    const long TicksPerSecond = 10000000;
    static readonly DateTime UnixEpoch = new DateTime(1970, 1, 1, 0, 0, 0);

    // The characters EscapeValue replaces, in the order it replaces them: the
    // percent sign first, so that no escape made afterwards is escaped again.
    static readonly char[] EscapedCharacters =
        { '%', ';', '?', '/', ':', '#', '&', '=', '+', '$', ',', ' ', '<', '>', '~' };

    public static string hostAddress;
    public static string gameQuery;
    public static string apiAddress;

    // For tests only: the clock a request's timestamp is read from (local
    // time) and the draw of its random address parameter (0 ... 9,999,999
    // from a new clock-seeded generator). A test replaces them to make a
    // request repeatable; every reading of the clock and every random draw of
    // the client goes through ReadClock and DrawRandom.
    public static Func<DateTime> clock = LocalTime;
    public static Func<int> randomDraw = ClockSeededDraw;

    static DateTime LocalTime() { return DateTime.Now; }

    static int ClockSeededDraw() { return new System.Random().Next(RandomLimit); }

    public static DateTime ReadClock() { return clock(); }

    public static int DrawRandom() { return randomDraw(); }

    // The host address with the secure scheme prefix once the client uses
    // secure addresses, the game-id query and the service address.
    public static void SetUpAddresses()
    {
        ServiceSettings settings = ServiceSettings.Current;
        hostAddress = (ServiceClient.UseSecureAddresses ? settings.secureSchemePrefix : settings.plainSchemePrefix) +
                      ServiceClient.GameCode + settings.hostSuffix;
        gameQuery = GameIdParameterPrefix + ServiceClient.GameId.ToString(CultureInfo.InvariantCulture) + QuerySuffix;
        apiAddress = hostAddress + settings.servicePath + gameQuery;
    }

    // Each of EscapedCharacters becomes "%" and its two upper-case hexadecimal
    // digits; nothing else changes.
    public static string EscapeValue(string text)
    {
        if (text == null)
            return null;
        foreach (char character in EscapedCharacters)
            text = text.Replace(character.ToString(), "%" + ((int)character).ToString("X2"));
        return text;
    }

    // Appends name=MD5(sorted items joined + suffix). The items are sorted
    // with the current culture's string comparison, as the service does; the
    // list keeps its order.
    public static void AddSignature(string name, string suffix, List<string> items)
    {
        string[] sorted = items.ToArray();
        Array.Sort(sorted);
        items.Add(name + EqualsSeparator + HashText.Md5Hex(JoinItems(sorted) + suffix));
    }

    static string JoinItems(IEnumerable<string> items)
    {
        StringBuilder joined = new StringBuilder();
        foreach (string item in items)
        {
            if (joined.Length > 0)
                joined.Append(ParameterSeparator);
            joined.Append(item);
        }
        return joined.ToString();
    }

    // The signed form of one request and, through address, where to post it.
    // The section and action codes are not sent; the service recognises them
    // by their signatures. The parameters are written in their enumeration
    // order.
    public static WebForm BuildRequest(string sectionCode, string actionCode, Dictionary<string, string> parameters,
                                       out string address)
    {
        address = apiAddress + RandomParameterPrefix + DrawRandom().ToString(CultureInfo.InvariantCulture) + AddressTerminator;
        // Seconds since 1970 of local time, as the current culture writes a
        // double: the signed texts depend on both.
        double seconds = (double)(ReadClock() - UnixEpoch).Ticks / TicksPerSecond;
        string timestamp = seconds.ToString();
        string gameCode = ServiceClient.GameCode;
        string nonce = HashText.Md5Hex(timestamp + ServiceClient.PageAddress + gameCode);

        List<string> items = new List<string>();
        items.Add(NonceParameter + EqualsSeparator + nonce);
        items.Add(TimestampParameter + EqualsSeparator + timestamp);
        if (parameters != null)
        {
            foreach (KeyValuePair<string, string> parameter in parameters)
                items.Add(parameter.Key + EqualsSeparator + EscapeValue(parameter.Value));
        }
        AddSignature(SectionParameter, sectionCode, items);
        AddSignature(ActionParameter, actionCode, items);
        AddSignature(SignatureParameter, nonce + timestamp + sectionCode + actionCode + address + gameCode, items);

        WebForm form = new WebForm();
        form.AddField(PayloadField, EscapeValue(HashText.Base64Utf8(JoinItems(items))));
        return form;
    }

    // The finished request's reply. Never raises: a missing request, a
    // transport error and an unreadable reply end as error responses.
    public static ServiceResponse ProcessReply(WWW request)
    {
        if (request == null)
            return ServiceResponse.GeneralError();
        string error = request.error;
        if (error != null)
            return ServiceResponse.Error(error);
        return ReadReply(request.Text);
    }

    // The reply of a request held to the client's bounds, read as
    // ProcessReply reads a finished request's, from the bytes the bounded
    // request read once: a failed request gives its transport error and an
    // abandoned one its abandonment, neither reading a byte. An unreadable
    // reply also gets one log line naming the request and the problem, never
    // the reply's text (a server may echo the signed request in it). Never
    // raises.
    public static ServiceResponse ProcessBoundedReply(BoundedServiceRequest request)
    {
        if (request == null)
            return ServiceResponse.GeneralError();
        if (request.Abandonment != null)
            return ServiceResponse.Error(request.Abandonment);
        if (request.Failure != null)
            return ServiceResponse.Error(request.Failure);
        ServiceResponse response = ReadReply(request.ReplyText());
        // Only an unreadable reply has code -1 with a message (the service's
        // own code -1 comes without).
        if (response.errorCode == -1 && response.message != null)
            Debug.Write(UnreadableLinePrefix + request.Name + UnreadableLineMiddle + response.message);
        return response;
    }

    const string UnreadableLinePrefix = "The service request ";
    const string UnreadableLineMiddle = " failed. ";
    const string NotJsonPrefix = "The service's reply is not valid JSON (it fails at character ";
    const string NotAnObjectText = "The service's reply is not a JSON object.";
    const string NoMemberPrefix = "The service's reply has no \"";
    const string NoMemberSuffix = "\" member.";
    const string NotANumberPrefix = "The \"";
    const string NotANumberSuffix = "\" member of the service's reply is not a number.";

    // A reply's text: empty gives code 1, text that does not decode an
    // unreadable reply, otherwise the decoded tree's reading.
    public static ServiceResponse ReadReply(string text)
    {
        if (string.IsNullOrEmpty(text))
            return ServiceResponse.ErrorCode(1);
        object root = JsonCodec.Decode(text);
        if (!JsonCodec.LastDecodeSuccessful())
            return ServiceResponse.Unreadable(
                NotJsonPrefix + JsonCodec.GetLastErrorIndex().ToString(CultureInfo.InvariantCulture) + ").");
        return ReadReplyTree(root);
    }

    // A decoded reply: an object with a numeric status and error code, else
    // an unreadable reply saying which of them it lacks. Status 1 (truncated)
    // is a success, whose data member becomes jsonObject or jsonArray when it
    // is an object or an array.
    public static ServiceResponse ReadReplyTree(object root)
    {
        Hashtable reply = root as Hashtable;
        if (reply == null)
            return ServiceResponse.Unreadable(NotAnObjectText);
        foreach (string member in new string[] { StatusMember, ErrorCodeMember })
        {
            if (!reply.ContainsKey(member))
                return ServiceResponse.Unreadable(NoMemberPrefix + member + NoMemberSuffix);
            if (!(reply[member] is double))
                return ServiceResponse.Unreadable(NotANumberPrefix + member + NotANumberSuffix);
        }
        object status = reply[StatusMember];
        object code = reply[ErrorCodeMember];
        ServiceResponse response = new ServiceResponse();
        response.success = SaturatingConversion.ToInt32((double)status) == 1;
        response.errorCode = SaturatingConversion.ToInt32((double)code);
        if (response.success && reply.ContainsKey(DataMember))
        {
            object data = reply[DataMember];
            response.jsonObject = data as Hashtable;
            response.jsonArray = data as ArrayList;
        }
        return response;
    }
}

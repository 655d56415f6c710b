using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using OrvexEngine;

// The client's addresses, scheme, credentials and request bounds as
// settings: defaults in code, replaced member by member by an optional JSON
// object in the data folder (FileName). The file is read once, on first use.
// A file that cannot be read, does not decode to an object, lacks a text
// member or holds a bound that is not a positive number gives one log line
// naming the file and the problem, never the file's text (it may hold
// credentials), and the defaults stand for what it did not give. The bounds
// may be left out without a line.
public sealed class ServiceSettings
{
    public const string FileName = "GameServices.json";

    const string PlainSchemePrefixMember = "plainSchemePrefix";
    const string SecureSchemePrefixMember = "secureSchemePrefix";
    const string HostSuffixMember = "hostSuffix";
    const string ServicePathMember = "servicePath";
    const string DefaultPageAddressMember = "defaultPageAddress";
    const string AnalyticsHostSuffixMember = "analyticsHostSuffix";
    const string EventPathMember = "eventPath";
    const string RawPostPathMember = "rawPostPath";
    const string ThumbnailPrefixMember = "thumbnailPrefix";
    const string ThumbnailGameCodeTextMember = "thumbnailGameCodeText";
    const string ThumbnailLevelTextMember = "thumbnailLevelText";
    const string TrackingAddressMember = "trackingAddress";
    const string ServiceSchemeMember = "serviceScheme";
    const string GameCodeMemberPrefix = "gameCode";
    const string GameIdMemberPrefix = "gameId";
    const string ApiKeyMemberPrefix = "apiKey";
    const string MaxReplyBytesMember = "maxReplyBytes";
    const string RequestTimeoutSecondsMember = "requestTimeoutSeconds";

    // The values of serviceScheme.
    public const string SecureScheme = "secure";
    public const string PlainScheme = "plain";
    // The credential sets, by the letter that ends their members' names
    // ("gameCodeA", "gameIdA", "apiKeyA", ...).
    public const string CredentialSetLetters = "ABCD";

    public string plainSchemePrefix = "http://";
    public string secureSchemePrefix = "https://";
    public string hostSuffix = ".api.orvex.example/";
    public string servicePath = "request";
    // The page address of a game that runs in no page (the player's is empty).
    public string defaultPageAddress = "http://orvex.example/game";
    // The analytics uploads: the raw post's host suffix (after the game
    // code), the event batches' path on the service host and the raw post's
    // path on its own host.
    public string analyticsHostSuffix = ".analytics.orvex.example/";
    public string eventPath = "events/";
    public string rawPostPath = "raw";
    // A player level's thumbnail: prefix, game id, the game-code text, game
    // code, the level text, level id.
    public string thumbnailPrefix = "http://thumbnails.orvex.example/";
    public string thumbnailGameCodeText = "/";
    public string thumbnailLevelText = "/";
    // The web-analytics tracking address, to which a tracking request appends
    // its query.
    public string trackingAddress = "https://tracking.orvex.example/track?";
    // "secure": the game switches the client's service requests to the
    // secure scheme as it starts it; "plain" keeps them on the plain scheme.
    public string serviceScheme = SecureScheme;
    // The game's credential sets A to D (game code, game id, API key). The
    // defaults are placeholders: game id 0 leaves the event log disabled, so
    // a player without a deployment's settings contacts no host. The API keys
    // are secrets: never logged, never written back.
    public string[] gameCodes = { "orvex-a", "orvex-b", "orvex-c", "orvex-d" };
    public long[] gameIds = { 0, 0, 0, 0 };
    public string[] apiKeys = { "", "", "", "" };
    // The bounds every service request is held to (BoundedServiceRequest): a
    // reply of more bytes than maxReplyBytes, or a request not done
    // requestTimeoutSeconds of real time after it was sent, is abandoned.
    // Far above what the service's replies need. In the file they are JSON
    // numbers: the bytes are taken whole (at most int.MaxValue, the largest
    // reply a request holds), the seconds as they are.
    public int maxReplyBytes = 1 << 20;
    public double requestTimeoutSeconds = 30.0;

    static ServiceSettings current;

    // The settings in use: the data folder's file, read on first use.
    public static ServiceSettings Current
    {
        get
        {
            if (current == null)
                current = ReadFile(Path.Combine(Application.dataPath, FileName));
            return current;
        }
    }

    // For tests only: the settings every later use reads, in place of the
    // file; called before ServiceClient.Initialize, since the addresses are
    // composed there.
    public static void UseForTests(ServiceSettings settings)
    {
        current = settings;
    }

    // The settings of the file at path: the defaults when it does not exist
    // or cannot be read, else those of its text.
    static ServiceSettings ReadFile(string path)
    {
        if (!File.Exists(path))
            return new ServiceSettings();
        string text;
        try
        {
            text = File.ReadAllText(path, Encoding.UTF8);
        }
        catch (Exception failure)
        {
            Debug.Write("The service settings file " + path + " could not be read (" + failure.GetType().Name +
                        "); the defaults are used.");
            return new ServiceSettings();
        }
        return ReadText(text, path);
    }

    // The settings of a settings file's text (path names the file in log
    // lines): the defaults where it gives no usable member, all of them when
    // it does not decode to an object.
    public static ServiceSettings ReadText(string text, string path)
    {
        ServiceSettings settings = new ServiceSettings();
        Hashtable members = JsonCodec.Decode(text) as Hashtable;
        if (members == null)
        {
            // The error index is safe to give; the codec's snippet would
            // quote the file.
            string problem = JsonCodec.LastDecodeSuccessful()
                                 ? "does not hold a JSON object"
                                 : "does not decode (at character " + JsonCodec.GetLastErrorIndex() + ")";
            Debug.Write("The service settings file " + path + " " + problem + "; the defaults are used.");
            return settings;
        }
        List<string> missing = new List<string>();
        settings.plainSchemePrefix = Member(members, PlainSchemePrefixMember, settings.plainSchemePrefix, missing);
        settings.secureSchemePrefix = Member(members, SecureSchemePrefixMember, settings.secureSchemePrefix, missing);
        settings.hostSuffix = Member(members, HostSuffixMember, settings.hostSuffix, missing);
        settings.servicePath = Member(members, ServicePathMember, settings.servicePath, missing);
        settings.defaultPageAddress = Member(members, DefaultPageAddressMember, settings.defaultPageAddress, missing);
        settings.analyticsHostSuffix = Member(members, AnalyticsHostSuffixMember, settings.analyticsHostSuffix, missing);
        settings.eventPath = Member(members, EventPathMember, settings.eventPath, missing);
        settings.rawPostPath = Member(members, RawPostPathMember, settings.rawPostPath, missing);
        settings.thumbnailPrefix = Member(members, ThumbnailPrefixMember, settings.thumbnailPrefix, missing);
        settings.thumbnailGameCodeText =
            Member(members, ThumbnailGameCodeTextMember, settings.thumbnailGameCodeText, missing);
        settings.thumbnailLevelText = Member(members, ThumbnailLevelTextMember, settings.thumbnailLevelText, missing);
        settings.trackingAddress = Member(members, TrackingAddressMember, settings.trackingAddress, missing);
        string scheme = Member(members, ServiceSchemeMember, settings.serviceScheme, missing);
        if (scheme == SecureScheme || scheme == PlainScheme)
            settings.serviceScheme = scheme;
        else
            missing.Add(ServiceSchemeMember);
        for (int set = 0; set < CredentialSetLetters.Length; ++set)
        {
            string letter = CredentialSetLetters.Substring(set, 1);
            settings.gameCodes[set] = Member(members, GameCodeMemberPrefix + letter, settings.gameCodes[set], missing);
            settings.gameIds[set] = IdMember(members, GameIdMemberPrefix + letter, settings.gameIds[set], missing);
            settings.apiKeys[set] = Member(members, ApiKeyMemberPrefix + letter, settings.apiKeys[set], missing);
        }
        if (missing.Count > 0)
            Debug.Write("The service settings file " + path + " has no text member \"" +
                        string.Join("\", \"", missing.ToArray()) + "\"; the defaults are used for them.");
        List<string> unusable = new List<string>();
        double replyBytes = BoundMember(members, MaxReplyBytesMember, settings.maxReplyBytes, true, unusable);
        settings.maxReplyBytes = replyBytes >= int.MaxValue ? int.MaxValue : (int)replyBytes;
        settings.requestTimeoutSeconds =
            BoundMember(members, RequestTimeoutSecondsMember, settings.requestTimeoutSeconds, false, unusable);
        if (unusable.Count > 0)
            Debug.Write("The service settings file " + path + " holds no positive number in \"" +
                        string.Join("\", \"", unusable.ToArray()) + "\"; the defaults are used for them.");
        return settings;
    }

    // An optional bound: fallback when the member is missing; else its number
    // (its whole part when whole), which must be positive, or fallback with
    // the member's name noted in unusable.
    static double BoundMember(Hashtable members, string name, double fallback, bool whole, List<string> unusable)
    {
        if (!members.ContainsKey(name))
            return fallback;
        object value = members[name];
        double number = value is double ? (double)value : 0.0;
        if (whole)
            number = Math.Floor(number);
        if (number > 0.0)
            return number;
        unusable.Add(name);
        return fallback;
    }

    // Whether service requests stay on the plain scheme.
    public bool UsesPlainScheme { get { return serviceScheme == PlainScheme; } }

    // A game id: the member's text as a signed 64-bit decimal (a JSON number
    // would lose digits past 2^53), else fallback with the name noted in
    // missing.
    static long IdMember(Hashtable members, string name, long fallback, List<string> missing)
    {
        string text = members[name] as string;
        long id;
        if (text != null && long.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out id))
            return id;
        missing.Add(name);
        return fallback;
    }

    // The member's text, else fallback with the member's name noted in missing.
    static string Member(Hashtable members, string name, string fallback, List<string> missing)
    {
        string value = members[name] as string;
        if (value != null)
            return value;
        missing.Add(name);
        return fallback;
    }
}

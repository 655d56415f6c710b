using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;
using OrvexEngine;

// The client's addresses as settings: defaults in code, replaced member by
// member by an optional JSON object in the data folder (FileName). The file
// is read once, on first use. A file that cannot be read, does not decode to
// an object or lacks a member gives one log line naming the file and the
// problem, never the file's text (it may hold credentials), and the defaults
// stand for what it did not give.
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

    // The settings of the file at path: the defaults where it has no text
    // member, all of them when it does not exist or does not decode.
    static ServiceSettings ReadFile(string path)
    {
        ServiceSettings settings = new ServiceSettings();
        if (!File.Exists(path))
            return settings;
        string text;
        try
        {
            text = File.ReadAllText(path, Encoding.UTF8);
        }
        catch (Exception failure)
        {
            Debug.Write("The service settings file " + path + " could not be read (" + failure.GetType().Name +
                        "); the defaults are used.");
            return settings;
        }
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
        if (missing.Count > 0)
            Debug.Write("The service settings file " + path + " has no text member \"" +
                        string.Join("\", \"", missing.ToArray()) + "\"; the defaults are used for them.");
        return settings;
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

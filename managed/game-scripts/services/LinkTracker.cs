using System;
using System.Collections.Generic;
using OrvexEngine;

// Link opening and click counting, created by ServiceClient.Initialize
// (ServiceClient.Links). Every link opened is counted twice in the event log:
// once for its site (under DomainTotalsGroup) and once for itself, each with
// whether it is the first click of the client's life.
public partial class LinkTracker
{
    public const string KeySeparator = "|";
    public const string PlainSchemePrefix = "http://";
    public const string PathSeparator = "/";
    public const string QueryMarker = "?";
    public const string SchemeSeparator = "//";
    public const string HostPrefix = "www.";
    public const string DomainTotalsGroup = "DomainTotals";

    public List<string> clickedKeys = new List<string>();

    // Opens the address with the platform (which refuses anything but
    // well-formed http, https and mailto addresses) and counts the click.
    // The site is taken from the address as a plain http address: an https
    // address counts under the site "https:".
    public bool Open(string address, string name, string group)
    {
        if (address == null)
            address = "";
        string key = address + KeySeparator + name;
        string host = CutAt(CutAt(address.Replace(PlainSchemePrefix, ""), PathSeparator), QueryMarker);
        string siteBase = PlainSchemePrefix + host + PathSeparator;
        string domain = siteBase.Substring(siteBase.IndexOf(SchemeSeparator, StringComparison.Ordinal) +
                                           SchemeSeparator.Length);
        domain = CutAt(domain.Replace(HostPrefix, ""), PathSeparator);

        Application.OpenURL(address);

        bool unique = AddOnce(key);
        bool domainUnique = AddOnce(domain);
        ServiceClient client = ServiceClient.instance;
        PlayLog log = client != null ? client.log : null;
        if (log != null)
        {
            log.LinkClick(siteBase, domain.ToLowerInvariant(), DomainTotalsGroup, domainUnique ? 1 : 0, 1, 0);
            log.LinkClick(address, name, group, unique ? 1 : 0, 1, 0);
            log.ForceSend();
        }
        return true;
    }

    // True when the text was not yet among clickedKeys; it is then.
    bool AddOnce(string text)
    {
        if (clickedKeys.Contains(text))
            return false;
        clickedKeys.Add(text);
        return true;
    }

    static string CutAt(string text, string marker)
    {
        int at = text.IndexOf(marker, StringComparison.Ordinal);
        return at < 0 ? text : text.Substring(0, at);
    }
}

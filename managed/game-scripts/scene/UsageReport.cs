using System;
using System.Collections;
using System.Globalization;
using System.Text;
using OrvexEngine;

// A page-view or event request for a web-analytics tracking service: the
// parameters of one request as a query on the tracking address of the
// service settings, sent as a GET with the engine's web request and never
// awaited. Configure names the site and the account first.
public static class UsageReport
{
    // Parameter keys, in the order a request sets them.
    const string VersionKey = "utmwv";
    const string RequestNumberKey = "utmn";
    const string AccountKey = "utmac";
    const string CharsetKey = "utmcs";
    const string ResolutionKey = "utmsr";
    const string ColourDepthKey = "utmsc";
    const string LanguageKey = "utmul";
    const string JavaKey = "utmje";
    const string FlashKey = "utmfl";
    const string TitleKey = "utmdt";
    const string VisitorNumberKey = "utmhid";
    const string ReferrerKey = "utmr";
    const string PageKey = "utmp";
    const string SiteKey = "utmhn";
    const string CookieKey = "utmcc";
    const string EventKey = "utme";
    const string FinalKey = "utmu";

    const string Version = "4.3";
    const string Charset = "UTF-8";
    const string ResolutionJoin = "x";
    const string ColourDepth = "24-bit";
    const string Language = "en-us";
    const string Java = "0";
    // The flash and referrer entries share this value.
    const string NotGiven = "-";
    const string Title = "Orvex game";
    const string FinalValue = "q~";

    // Events: prefix, category, separator, action [, separator, label, the
    // value between opener and closer], closer.
    const string EventPrefix = "5(";
    const string EventSeparator = "*";
    const string ValueOpener = ")(";
    const string EventCloser = ")";

    // The cookie: the visitor label, the visitor text (the numbers joined by
    // VisitorSeparator, VisitorTail, then the escaped VisitorEnd and
    // CookieJoin), the campaign label and the campaign text (the request
    // number and CampaignLabel), then the escaped VisitorEnd.
    const string VisitorSeparator = ".";
    const string VisitorTail = ".1";
    const string VisitorEnd = ";";
    const string CookieJoin = "+";
    const string VisitorLabel = "__utma%3D";
    const string CampaignCookieLabel = "__utmz%3D";
    const string CampaignLabel = ".1.1.1.utmcsr%3D(direct)";

    const string PairSeparator = "=";
    const string ParameterSeparator = "&";

    // Random numbers, lower bound inclusive, upper exclusive.
    const int RequestNumberMin = 10000000;
    const int RequestNumberMax = 99999999;
    const int VisitorNumberMin = 1000000000;
    const int VisitorNumberMax = 2000000000;

    const string NoAccountLine = "UsageReport: no account is configured; the request is sent without one.";
    const string ReplyLabel = "UsageReport reply: ";

    // SecondsSinceReference counts from this local date.
    const string ReferenceDate = "1970-01-01 00:00:00";
    const long TicksPerDay = 864000000000;

    public static string siteName;
    public static string accountId;
    // The last request's parameters; refilled by every request.
    public static Hashtable parameters;

    // For tests only: the local clock SecondsSinceReference reads.
    public static Func<DateTime> clock = LocalTime;

    static DateTime LocalTime() { return DateTime.Now; }

    static UsageReport() { parameters = new Hashtable(); }

    public static void Configure(string site, string account)
    {
        siteName = site;
        accountId = account;
    }

    public static void TrackPage(string page) { Send(page, "", "", "", 0); }

    // Builds one request and sends it. An account that is unset counts as
    // empty. The page (the loaded level's name when empty), the site name and
    // the account are escaped, so that no text of theirs changes the query.
    public static void Send(string page, string category, string action, string label, int value)
    {
        if (string.IsNullOrEmpty(accountId))
            Debug.Write(NoAccountLine);
        int requestNumber = OrvexEngine.Random.Range(RequestNumberMin, RequestNumberMax);
        int visitorNumber = OrvexEngine.Random.Range(VisitorNumberMin, VisitorNumberMax);
        string now = Decimal(SecondsSinceReference());

        string visitor = Decimal(requestNumber) + VisitorSeparator + Decimal(visitorNumber) + VisitorSeparator + now +
                         VisitorSeparator + now + VisitorSeparator + now + VisitorTail + WWW.EscapeText(VisitorEnd) +
                         WWW.EscapeText(CookieJoin);
        string campaign = Decimal(requestNumber) + CampaignLabel;
        string cookie = VisitorLabel + visitor + CampaignCookieLabel + campaign + WWW.EscapeText(VisitorEnd);

        if (string.IsNullOrEmpty(page))
            page = Application.loadedLevelName;

        Resolution screen = Screen.currentResolution;
        parameters.Clear();
        parameters[VersionKey] = Version;
        parameters[RequestNumberKey] = Decimal(requestNumber);
        parameters[AccountKey] = WWW.EscapeText(accountId ?? "");
        parameters[CharsetKey] = Charset;
        parameters[ResolutionKey] = Decimal(screen.Width) + ResolutionJoin + Decimal(screen.Height);
        parameters[ColourDepthKey] = ColourDepth;
        parameters[LanguageKey] = Language;
        parameters[JavaKey] = Java;
        parameters[FlashKey] = NotGiven;
        parameters[TitleKey] = WWW.EscapeText(Title);
        parameters[VisitorNumberKey] = Decimal(visitorNumber);
        parameters[ReferrerKey] = NotGiven;
        parameters[PageKey] = WWW.EscapeText(page ?? "");
        parameters[SiteKey] = WWW.EscapeText(siteName ?? "");
        parameters[CookieKey] = cookie;

        if (!string.IsNullOrEmpty(category) && !string.IsNullOrEmpty(action))
        {
            StringBuilder text = new StringBuilder(EventPrefix + category + EventSeparator + action);
            if (!string.IsNullOrEmpty(label))
                text.Append(EventSeparator + label + ValueOpener + Decimal(value) + EventCloser);
            text.Append(EventCloser);
            parameters[EventKey] = text.ToString();
        }
        parameters[FinalKey] = FinalValue;

        StringBuilder address = new StringBuilder(ServiceSettings.Current.trackingAddress);
        bool first = true;
        foreach (DictionaryEntry entry in parameters)
        {
            if (!first)
                address.Append(ParameterSeparator);
            first = false;
            address.Append(entry.Key).Append(PairSeparator).Append(entry.Value);
        }
        string url = address.ToString();
        Debug.Write(url);
        WWW request = new WWW(url);
        if (request.isDone)
            Debug.Write(ReplyLabel + request.Text);
    }

    // Whole seconds from the reference date to the local time now, summed
    // from the difference's days, hours, minutes and seconds in 32-bit
    // arithmetic and widened: from 2038-01-19 03:14:08 on the sum wraps.
    public static long SecondsSinceReference()
    {
        DateTime reference = DateTime.Parse(ReferenceDate, CultureInfo.InvariantCulture);
        TimeSpan difference = clock() - reference;
        int days = (int)(difference.Ticks / TicksPerDay);
        int seconds = unchecked(((days * 24 + difference.Hours) * 60 + difference.Minutes) * 60 + difference.Seconds);
        return seconds;
    }

    static string Decimal(long number) { return number.ToString(CultureInfo.InvariantCulture); }
}

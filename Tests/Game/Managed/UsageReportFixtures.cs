// Fixtures of the web tracking request's and the page hooks' tests.
using System;
using System.Globalization;
using OrvexEngine;

public static class UsageReportChecks
{
    public static void Configure(string site, string account) { UsageReport.Configure(site, account); }

    public static void Unconfigure() { UsageReport.Configure(null, null); }

    public static void Send(string page, string category, string action, string label, int value)
    {
        UsageReport.Send(page, category, action, label, value);
    }

    public static void TrackPage(string page) { UsageReport.TrackPage(page); }

    // The local clock at the date (invariant "yyyy-MM-dd HH:mm:ss").
    public static long SecondsAt(string date)
    {
        DateTime at = DateTime.ParseExact(date, "yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
        UsageReport.clock = () => at;
        return UsageReport.SecondsSinceReference();
    }

    public static void PageHooks()
    {
        WebPageBridge.PageViewForLevel();
        WebPageBridge.PageView("a b/é?&");
    }
}

using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// A player-made level as the player-level requests give it
// (ServiceResponse.levelList). secondId, dateText and the numbers come from
// replies; extraText1 and extraText2 are sent on save.
public partial class PlayerLevel
{
    public string levelId;
    public string secondId = "";
    public string extraText1 = "";
    public string extraText2 = "";
    public string name;
    public string data;
    public string dateText = ServiceTexts.DefaultDateText;
    public Dictionary<string, string> customData = new Dictionary<string, string>();
    public int intValue1;
    public int intValue2;
    public double doubleValue;
    public int intValue3;
    public DateTime date;

    // The level's thumbnail on the service's host (ServiceSettings); null
    // without a client.
    public string ThumbnailAddress
    {
        get
        {
            ServiceClient client = ServiceClient.instance;
            if (client == null)
                return null;
            ServiceSettings settings = ServiceSettings.Current;
            return settings.thumbnailPrefix + client.gameId.ToString(CultureInfo.InvariantCulture) +
                   settings.thumbnailGameCodeText + client.gameCode + settings.thumbnailLevelText + levelId;
        }
    }

    public void SetCustomValue(string name, string value)
    {
        customData[name] = value;
    }

    // Every entry of any dictionary, key and value by their text forms.
    public void SetCustomValues(IDictionary values)
    {
        ServiceTexts.CopyAsTexts(values, customData);
    }

    // A new hash map with the entries of customData.
    public Hashtable CustomValuesTable
    {
        get { return ServiceTexts.HashtableOf(customData); }
    }
}

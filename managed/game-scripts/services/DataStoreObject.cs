using System;
using System.Collections.Generic;

// A record of the data store as its requests give it
// (ServiceResponse.dataObject, dataObjectList).
public partial class DataStoreObject
{
    public string id;
    public string className;
    public List<DataStorePointer> pointers = new List<DataStorePointer>();
    public Dictionary<string, string> values = new Dictionary<string, string>();
    public string password;
    // The two dates the service returns; the zero date until then.
    public DateTime serverDate1;
    public DateTime serverDate2;
}

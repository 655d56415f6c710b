using System.Collections.Generic;

// A search of the data store (DataStoreApi.Find): the records of a class
// whose pointers and values match, in an order, at most limit of them.
public class DataStoreQuery
{
    public const int DefaultLimit = 10;

    public string className;
    public List<DataStorePointer> pointers = new List<DataStorePointer>();
    public Dictionary<string, string> values = new Dictionary<string, string>();
    public string order;
    public int limit = DefaultLimit;
}

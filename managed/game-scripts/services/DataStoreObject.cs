// A record of the data store as its requests give it
// (ServiceResponse.dataObject, dataObjectList).
public partial class DataStoreObject
{
}

// A named link from one data-store record to another.
public class DataStorePointer
{
    public string fieldName;
    public DataStoreObject targetObject;

    public DataStorePointer(string fieldName, DataStoreObject targetObject)
    {
        this.fieldName = fieldName;
        this.targetObject = targetObject;
    }
}

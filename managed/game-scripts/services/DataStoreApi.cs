using System.Collections.Generic;
using System.Globalization;

// A service API of the client, created by ServiceClient.Initialize: the
// key-value data store. Its request codes (derived from the API key by
// SetUpCodes, never kept in the clear, never logged) and its operations join
// through DeriveCodes and the rest of the class. The request routines the
// operations start are made by the Start... methods.
public partial class DataStoreApi : ServiceApiBase
{
    public const string DeleteKey = "delete";
    public const string FindKey = "find";

    public const string ClassNameField = "classname";
    public const string IdField = "id";
    public const string PasswordField = "password";
    // The same text as the request's payload field and the player-level
    // data field.
    public const string ValuePrefix = ServiceRequest.PayloadField;
    public const string PointerPrefix = "pointer";
    public const string FieldNameSuffix = "fieldname";

    const string SectionText = "datastore";
    const string SaveText = "datastore.save";
    const string DeleteText = "datastore.delete";
    const string LoadText = "datastore.load";
    const string FindText = "datastore.find";

    public static string sectionCode;
    public static string saveCode;
    public static string deleteCode;
    public static string loadCode;
    public static string findCode;

    public static void SetUpCodes(string apiKey)
    {
        DeriveCodes(apiKey);
    }

    static partial void DeriveCodes(string apiKey);

    static partial void DeriveCodes(string apiKey)
    {
        sectionCode = ServiceTexts.Code(SectionText, apiKey);
        saveCode = ServiceTexts.Code(SaveText, apiKey);
        deleteCode = ServiceTexts.Code(DeleteText, apiKey);
        loadCode = ServiceTexts.Code(LoadText, apiKey);
        findCode = ServiceTexts.Code(FindText, apiKey);
    }

    // Stored under ServiceTexts.SaveKey.
    public void Save(DataStoreObject record) { StartSave(record); }

    // Stored under DeleteKey.
    public void Delete(DataStoreObject record) { StartDelete(record); }

    // Stored under ServiceTexts.LoadKey.
    public void Load(string id, string className) { StartLoad(id, className); }

    // Stored under FindKey.
    public void Find(DataStoreQuery query) { StartFind(query); }

    // Each creates its operation's request routine and starts it with
    // StartRoutine.
    partial void StartSave(DataStoreObject record);
    partial void StartDelete(DataStoreObject record);
    partial void StartLoad(string id, string className);
    partial void StartFind(DataStoreQuery query);

    // A record's request parameters in wire order: class name, id and
    // password (empty when null), every value under ValuePrefix, then the
    // pointers from the last down to the first, three parameters each.
    public static Dictionary<string, string> ObjectParameters(DataStoreObject record)
    {
        Dictionary<string, string> parameters = new Dictionary<string, string>();
        parameters[ClassNameField] = record.className;
        parameters[IdField] = record.id ?? "";
        parameters[PasswordField] = record.password ?? "";
        foreach (KeyValuePair<string, string> value in record.values)
            parameters[ValuePrefix + value.Key] = value.Value;
        AddPointers(parameters, record.pointers);
        return parameters;
    }

    // pointer<i>fieldname, pointer<i>classname, pointer<i>id for i from the
    // last pointer down to 0, the index in decimal.
    static void AddPointers(Dictionary<string, string> parameters, List<DataStorePointer> pointers)
    {
        for (int index = pointers.Count - 1; index >= 0; --index)
        {
            DataStorePointer pointer = pointers[index];
            string prefix = PointerPrefix + index.ToString(CultureInfo.InvariantCulture);
            DataStoreObject target = pointer.targetObject;
            parameters[prefix + FieldNameSuffix] = pointer.fieldName;
            parameters[prefix + ClassNameField] = target != null ? target.className : null;
            parameters[prefix + IdField] = target != null ? target.id : null;
        }
    }
}

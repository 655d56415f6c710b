using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;

public partial class DataStoreApi
{
    public const string LimitField = "limit";
    public const string OrderField = "order";
    public const string DefaultOrderText = "date_desc";

    // Reply members of a record. The two dates are crossed on purpose: the
    // first-date member fills serverDate2, the second fills serverDate1.
    public const string IdMember = IdField;
    public const string ClassNameMember = ClassNameField;
    public const string PasswordMember = "password";
    public const string FirstDateMember = "created";
    public const string SecondDateMember = "updated";
    public const string ValuesMember = "values";
    public const string PointersMember = "pointers";

    const string UnreadableLinePrefix = "A service reply's data-store record cannot be read; nothing is stored. ";

    partial void StartSave(DataStoreObject record) { StartRoutine(new SaveRoutine(this, record)); }
    partial void StartDelete(DataStoreObject record) { StartRoutine(new DeleteRoutine(this, record)); }
    partial void StartLoad(string id, string className) { StartRoutine(new LoadRoutine(this, id, className)); }
    partial void StartFind(DataStoreQuery query) { StartRoutine(new FindRoutine(this, query)); }

    // Saves a record; a successful reply gives the very record passed in its
    // id and both dates, and it becomes dataObject. Under ServiceTexts.SaveKey.
    public sealed class SaveRoutine : ServiceRequestRoutine
    {
        readonly DataStoreObject record;

        public SaveRoutine(ServiceApiBase api, DataStoreObject record) : base(api)
        {
            this.record = record;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return saveCode; } }
        protected override string ResultKey { get { return ServiceTexts.SaveKey; } }
        protected override Dictionary<string, string> BuildParameters() { return ObjectParameters(record); }

        protected override bool ReadReply(ServiceResponse reply) { return ReadSaveReply(reply, record); }
    }

    // Deletes a record; the reply is stored as it came, under DeleteKey.
    public sealed class DeleteRoutine : ServiceRequestRoutine
    {
        readonly DataStoreObject record;

        public DeleteRoutine(ServiceApiBase api, DataStoreObject record) : base(api)
        {
            this.record = record;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return deleteCode; } }
        protected override string ResultKey { get { return DeleteKey; } }
        protected override Dictionary<string, string> BuildParameters() { return ObjectParameters(record); }
        protected override bool ReadReply(ServiceResponse reply) { return true; }
    }

    // Loads one record by id and class name into a new dataObject, under
    // ServiceTexts.LoadKey.
    public sealed class LoadRoutine : ServiceRequestRoutine
    {
        readonly string id;
        readonly string className;

        public LoadRoutine(ServiceApiBase api, string id, string className) : base(api)
        {
            this.id = id;
            this.className = className;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return loadCode; } }
        protected override string ResultKey { get { return ServiceTexts.LoadKey; } }

        protected override Dictionary<string, string> BuildParameters()
        {
            DataStoreObject request = new DataStoreObject();
            request.id = id;
            request.className = className;
            return ObjectParameters(request);
        }

        protected override bool ReadReply(ServiceResponse reply) { return ReadObjectReply(reply); }
    }

    // Finds the records matching a query into dataObjectList, under FindKey.
    public sealed class FindRoutine : ServiceRequestRoutine
    {
        readonly DataStoreQuery query;

        public FindRoutine(ServiceApiBase api, DataStoreQuery query) : base(api)
        {
            this.query = query;
        }

        protected override string SectionCode { get { return sectionCode; } }
        protected override string ActionCode { get { return findCode; } }
        protected override string ResultKey { get { return FindKey; } }

        // Class name, limit, order (the default when none), the values, then
        // the pointers from the last down to the first, three fields each.
        protected override Dictionary<string, string> BuildParameters()
        {
            Dictionary<string, string> parameters = new Dictionary<string, string>();
            parameters[ClassNameField] = query.className;
            parameters[LimitField] = query.limit.ToString(CultureInfo.InvariantCulture);
            parameters[OrderField] = string.IsNullOrEmpty(query.order) ? DefaultOrderText : query.order;
            foreach (KeyValuePair<string, string> value in query.values)
                parameters[ValuePrefix + value.Key] = value.Value;
            AddPointers(parameters, query.pointers);
            return parameters;
        }

        protected override bool ReadReply(ServiceResponse reply) { return ReadObjectListReply(reply); }
    }

    // The save reply step: the record's id and its two dates from jsonObject;
    // dataObject is the record. Nothing changes when a member is unreadable.
    public static bool ReadSaveReply(ServiceResponse response, DataStoreObject record)
    {
        string problem;
        string id;
        DateTime first;
        DateTime second;
        if (response.jsonObject == null)
            return Stop("The reply holds no object.");
        if (!ReplyMembers.TryText(response.jsonObject, IdMember, out id, out problem) ||
            !ReplyMembers.TryDate(response.jsonObject, FirstDateMember, out first, out problem) ||
            !ReplyMembers.TryDate(response.jsonObject, SecondDateMember, out second, out problem))
            return Stop(problem);
        record.id = id;
        record.serverDate2 = first;
        record.serverDate1 = second;
        response.dataObject = record;
        return true;
    }

    // The load reply step: a new record read from jsonObject into dataObject.
    public static bool ReadObjectReply(ServiceResponse response)
    {
        string problem;
        DataStoreObject record;
        if (response.jsonObject == null)
            return Stop("The reply holds no object.");
        if (!TryReadObject(response.jsonObject, out record, out problem))
            return Stop(problem);
        response.dataObject = record;
        return true;
    }

    // The find reply step: one record per element of jsonArray, in order,
    // into a new dataObjectList.
    public static bool ReadObjectListReply(ServiceResponse response)
    {
        string problem;
        if (response.jsonArray == null)
            return Stop("The reply holds no array.");
        List<DataStoreObject> records = new List<DataStoreObject>(response.jsonArray.Count);
        foreach (object element in response.jsonArray)
        {
            Hashtable json = element as Hashtable;
            DataStoreObject record;
            if (json == null)
                return Stop("An element of the array is not an object.");
            if (!TryReadObject(json, out record, out problem))
                return Stop(problem);
            records.Add(record);
        }
        response.dataObjectList = records;
        return true;
    }

    // One record from a reply object: texts unchanged (null when missing),
    // the dates by the current culture's rules, the values by their text
    // forms, the pointers from arrays of id and class name. Error texts
    // never quote the password member.
    static bool TryReadObject(Hashtable json, out DataStoreObject record, out string problem)
    {
        record = null;
        DataStoreObject read = new DataStoreObject();
        if (!ReplyMembers.TryText(json, ClassNameMember, out read.className, out problem) ||
            !ReplyMembers.TryText(json, IdMember, out read.id, out problem) ||
            !ReplyMembers.TryText(json, PasswordMember, out read.password, out problem) ||
            !ReplyMembers.TryDate(json, FirstDateMember, out read.serverDate2, out problem) ||
            !ReplyMembers.TryDate(json, SecondDateMember, out read.serverDate1, out problem))
            return false;
        if (json.ContainsKey(ValuesMember))
        {
            Hashtable values = json[ValuesMember] as Hashtable;
            if (values == null)
                return ReplyMembers.Missing(ValuesMember, "an object", out problem);
            foreach (DictionaryEntry value in values)
            {
                if (value.Value is Hashtable || value.Value is ArrayList)
                    return ReplyMembers.Missing(ValuesMember + "." + ServiceRequest.LoggableText((string)value.Key),
                                      "a text, number or flag", out problem);
                read.values[(string)value.Key] =
                    value.Value == null ? null : Convert.ToString(value.Value, CultureInfo.InvariantCulture);
            }
        }
        if (json.ContainsKey(PointersMember))
        {
            Hashtable pointers = json[PointersMember] as Hashtable;
            if (pointers == null)
                return ReplyMembers.Missing(PointersMember, "an object", out problem);
            foreach (DictionaryEntry pointer in pointers)
            {
                ArrayList target = pointer.Value as ArrayList;
                string field = ServiceRequest.LoggableText((string)pointer.Key);
                if (target == null || target.Count < 2)
                    return ReplyMembers.Missing(PointersMember + "." + field, "an array of two", out problem);
                DataStoreObject targetObject = new DataStoreObject();
                targetObject.id = target[0] as string;
                targetObject.className = target[1] as string;
                if (targetObject.id == null || targetObject.className == null)
                    return ReplyMembers.Missing(PointersMember + "." + field, "an array of texts", out problem);
                read.pointers.Add(new DataStorePointer((string)pointer.Key, targetObject));
            }
        }
        record = read;
        return true;
    }

    static bool Stop(string problem)
    {
        Debug.Write(UnreadableLinePrefix + problem);
        return false;
    }
}

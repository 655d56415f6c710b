using System.Collections.Generic;
using OrvexEngine;

// The shape of every routine that sends one signed request to the service.
// The first step builds the parameters, the request and its web request,
// held to the client's bounds (state 1); the routine then yields null once a
// frame until the request has ended. The last step reads the reply (an
// abandoned request fails as a failed request does), runs the
// reply step on a success only and stores the response under the result key
// of the API object. A reply step that returns false ends the routine with
// nothing stored, so an earlier response under the key stays.
public abstract class ServiceRequestRoutine : ServiceRoutine
{
    protected readonly ServiceApiBase api;
    protected BoundedServiceRequest request;
    protected ServiceResponse response;

    protected ServiceRequestRoutine(ServiceApiBase api)
    {
        this.api = api;
    }

    protected abstract string SectionCode { get; }
    protected abstract string ActionCode { get; }
    protected abstract string ResultKey { get; }

    // The request's parameters in the order they go on the wire (a name
    // written twice keeps its first place); null for none.
    protected abstract Dictionary<string, string> BuildParameters();

    // The step run on a successful reply; false stops the routine.
    protected abstract bool ReadReply(ServiceResponse reply);

    public override bool MoveNext()
    {
        switch (state)
        {
            case 0:
                string address;
                WebForm form = ServiceRequest.BuildRequest(SectionCode, ActionCode, BuildParameters(), out address);
                request = new BoundedServiceRequest(RequestName, address, form);
                state = 1;
                return true;
            case 1:
                if (request.InFlight())
                    return true;
                response = ServiceRequest.ProcessBoundedReply(request);
                if (response.success && !ReadReply(response))
                    return Finish();
                if (api != null)
                    api.SetResponse(response, ResultKey);
                return Finish();
            default:
                return false;
        }
    }
}

// A request whose reply is a set of named values (ServiceRequest.ReadNamedValues).
public abstract class NamedValuesRoutine : ServiceRequestRoutine
{
    protected NamedValuesRoutine(ServiceApiBase api) : base(api) {}

    protected override bool ReadReply(ServiceResponse reply)
    {
        return ServiceRequest.ReadNamedValues(reply);
    }
}

using System.Collections.Generic;

// The events of one upload, joined by PlayLog.BatchSeparator. A batch is due
// (ready) once its text passes ReadyLength characters, or once it takes a
// view or a play event, so that those reach the service at once. Uploaded
// batches are pooled and handed out again by Create.
public class PlayLogBatch
{
    public const int ReadyLength = 300;

    public static List<PlayLogBatch> pool = new List<PlayLogBatch>();

    public string data = "";
    public bool ready;

    // A pooled batch when there is one, else a new one; empty and not due.
    public static PlayLogBatch Create()
    {
        PlayLogBatch batch;
        if (pool.Count == 0)
        {
            batch = new PlayLogBatch();
        }
        else
        {
            batch = pool[0];
            pool.RemoveAt(0);
        }
        batch.data = "";
        batch.ready = false;
        return batch;
    }

    // Appends the event; true when that made the batch due.
    public bool Queue(string eventText)
    {
        Append(eventText);
        if (data.Length > ReadyLength || StartsWith(eventText, PlayLog.ViewPrefix) ||
            StartsWith(eventText, PlayLog.PlayPrefix))
        {
            ready = true;
            return true;
        }
        return false;
    }

    // Takes every event of the list, newest first, emptying it. A batch that
    // has then passed ReadyLength is uploaded whole and the log gets a fresh
    // one; otherwise this batch is the log's batch from now on.
    public void QueueAll(List<string> events, PlayLog log)
    {
        for (int index = events.Count - 1; index >= 0; --index)
        {
            Append(events[index]);
            events.RemoveAt(index);
        }
        if (data.Length > ReadyLength)
        {
            PlayLogBatch next = Create();
            next.QueueAll(events, log);
            ready = true;
            Upload();
            return;
        }
        log.batch = this;
    }

    // Posts the batch's text on the client and pools the batch; the routine
    // keeps its own text, so the batch can be reused at once. Without a
    // client the events are lost.
    public void Upload()
    {
        ServiceClient client = ServiceClient.instance;
        if (client != null)
            client.StartCoroutine(new ServiceRequest.PostEventsRoutine(data));
        pool.Add(this);
    }

    void Append(string eventText)
    {
        if (data.Length > 0)
            data += PlayLog.BatchSeparator;
        data += eventText;
    }

    static bool StartsWith(string text, string prefix)
    {
        return text != null && text.StartsWith(prefix, System.StringComparison.Ordinal);
    }
}

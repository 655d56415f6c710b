using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace OrvexEngine
{
// The fields of a form a WWW posts: its body and the headers that describe
// it. Reading them leaves the form as it is, so one form can serve several
// requests.
public sealed class WebForm
{
    const int BoundaryLength = 40;
    const string ContentTypeHeader = "Content-Type";
    const string UrlEncodedType = "application/x-www-form-urlencoded";
    const string MultipartTypePrefix = "multipart/form-data; boundary=\"";
    const string PlainTextTypePrefix = "text/plain; charset=\"";
    const string ContentTypePrefix = "Content-Type: ";
    const string DispositionPrefix = "Content-Disposition: form-data; name=\"";
    const string FileNamePrefix = "; filename=\"";
    const string EncodedWordOpener = "=?";
    const string EncodedWordQMarker = "?Q?";
    const string EncodedWordCloser = "?=";

    List<byte[]> fieldValues;
    List<string> fieldLabels;
    List<string> attachmentNames;
    List<string> contentKinds;
    byte[] boundary;
    bool hasAttachments;

    // The boundary: 40 letters and digits drawn from the engine's generator.
    public WebForm()
    {
        fieldValues = new List<byte[]>();
        fieldLabels = new List<string>();
        attachmentNames = new List<string>();
        contentKinds = new List<string>();
        boundary = new byte[BoundaryLength];
        for (int i = 0; i < BoundaryLength; ++i)
        {
            int draw = Random.Range(48, 110);
            if (draw > 57)
                draw += 7;
            if (draw > 90)
                draw += 6;
            boundary[i] = (byte)draw;
        }
        hasAttachments = false;
    }

    public void AddField(string name, string value) { AddField(name, value, Encoding.UTF8); }

    // The value and its content type are made before anything is added, so
    // that a refused value leaves the lists parallel.
    public void AddField(string name, string value, Encoding encoding)
    {
        byte[] bytes = encoding.GetBytes(value);
        string kind = PlainTextTypePrefix + encoding.WebName + "\"";
        fieldLabels.Add(name);
        attachmentNames.Add(null);
        fieldValues.Add(bytes);
        contentKinds.Add(kind);
    }

    public Hashtable Headers
    {
        get
        {
            Hashtable headers = new Hashtable();
            if (hasAttachments)
                headers[ContentTypeHeader] =
                    MultipartTypePrefix + Encoding.UTF8.GetString(boundary, 0, boundary.Length) + "\"";
            else
                headers[ContentTypeHeader] = UrlEncodedType;
            return headers;
        }
    }

    public byte[] Body
    {
        get
        {
            MemoryStream stream = new MemoryStream(1024);
            if (hasAttachments)
                WriteMultipart(stream);
            else
                WriteUrlEncoded(stream);
            return stream.ToArray();
        }
    }

    // name=value pairs joined by '&', both sides URL-encoded; the value's
    // bytes are the ones its own encoding made.
    void WriteUrlEncoded(MemoryStream stream)
    {
        for (int i = 0; i < fieldLabels.Count; ++i)
        {
            byte[] name = WebTranscoder.UrlEncode(Encoding.UTF8.GetBytes(fieldLabels[i]));
            byte[] value = WebTranscoder.UrlEncode(fieldValues[i]);
            if (i > 0)
                stream.WriteByte((byte)'&');
            stream.Write(name, 0, name.Length);
            stream.WriteByte((byte)'=');
            stream.Write(value, 0, value.Length);
        }
    }

    void WriteMultipart(MemoryStream stream)
    {
        for (int i = 0; i < fieldLabels.Count; ++i)
        {
            WriteAscii(stream, "\r\n--");
            stream.Write(boundary, 0, boundary.Length);
            WriteAscii(stream, "\r\n" + ContentTypePrefix);
            WriteBytes(stream, Encoding.UTF8.GetBytes(contentKinds[i]));
            WriteAscii(stream, "\r\n" + DispositionPrefix);
            WriteHeaderText(stream, fieldLabels[i]);
            WriteAscii(stream, "\"");
            if (attachmentNames[i] != null)
            {
                WriteAscii(stream, FileNamePrefix);
                WriteHeaderText(stream, attachmentNames[i]);
                WriteAscii(stream, "\"");
            }
            WriteAscii(stream, "\r\n\r\n");
            WriteBytes(stream, fieldValues[i]);
        }
        WriteAscii(stream, "\r\n--");
        stream.Write(boundary, 0, boundary.Length);
        WriteAscii(stream, "--\r\n");
    }

    // Text that is not seven-bit clean, or that could be read as an encoded
    // word, is written as one (Q encoding over UTF-8).
    static void WriteHeaderText(MemoryStream stream, string text)
    {
        byte[] bytes = Encoding.UTF8.GetBytes(text);
        if (WebTranscoder.IsSevenBitClean(bytes) && text.IndexOf(EncodedWordOpener, System.StringComparison.Ordinal) == -1)
        {
            WriteBytes(stream, bytes);
            return;
        }
        WriteAscii(stream, EncodedWordOpener + Encoding.UTF8.WebName + EncodedWordQMarker +
                               WebTranscoder.QuotedPrintableEncode(text, Encoding.UTF8) + EncodedWordCloser);
    }

    static void WriteAscii(MemoryStream stream, string text) { WriteBytes(stream, Encoding.ASCII.GetBytes(text)); }

    static void WriteBytes(MemoryStream stream, byte[] bytes) { stream.Write(bytes, 0, bytes.Length); }
}
}

using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace OrvexEngine
{
// A script's HTTP request. The constructor starts it; a coroutine yields it
// to wait until it is done; the readers then give its bytes, text, error and
// response headers. It owns the native request: Dispose releases it and
// cancels an unfinished transfer, the finalizer only releases it.
[StructLayout(LayoutKind.Sequential)]
public class WWW : IDisposable
{
    // The native request; the coroutine wait and the bindings read it by name.
    internal IntPtr m_Ptr;

    const string NotDoneMessage = "The request has not finished yet: wait until isDone is true.";
    const string NullBlockMessage = "The header block to parse is null.";
    const string StatusLinePrefix = "HTTP/";
    const string StatusKey = "STATUS";
    const string HeaderSeparator = ": ";
    const string ContentTypeKey = "CONTENT-TYPE";
    const string CharsetParameter = "charset";
    const string UnknownCharsetPrefix = "Unknown charset \"";
    const string UnknownCharsetSuffix = "\" in the response; the text is decoded as UTF-8.";

    public WWW(string url) { InitWWW(url, null, null); }

    // The form's body is asked for before its headers; a null form raises
    // before anything starts.
    public WWW(string url, WebForm form)
    {
        byte[] bodyBytes = form.Body;
        Hashtable headers = form.Headers;
        InitWWW(url, bodyBytes, FlattenHeaders(headers));
    }

    public void Dispose() { DestroyWWW(true); }

    ~WWW() { DestroyWWW(false); }

    // Header pairs as InitWWW reads them: name at 2i, value at 2i + 1.
    static string[] FlattenHeaders(Hashtable headers)
    {
        if (headers == null)
            return null;
        string[] flat = new string[headers.Count * 2];
        int index = 0;
        foreach (DictionaryEntry entry in headers)
        {
            flat[index++] = entry.Key.ToString();
            flat[index++] = entry.Value.ToString();
        }
        return flat;
    }

    // A status line first is kept whole under the status key; every other
    // line "Name: value" is stored under the name in upper case (a repeated
    // name keeps its last value); lines without the separator are skipped.
    internal static Dictionary<string, string> ParseHeaderBlock(string text)
    {
        if (text == null)
            throw new ArgumentException(NullBlockMessage);
        Dictionary<string, string> headers = new Dictionary<string, string>();
        StringReader reader = new StringReader(text);
        bool first = true;
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            if (first)
            {
                first = false;
                if (line.StartsWith(StatusLinePrefix, StringComparison.Ordinal))
                {
                    headers[StatusKey] = line;
                    continue;
                }
            }
            int separator = line.IndexOf(HeaderSeparator, StringComparison.Ordinal);
            if (separator == -1)
                continue;
            headers[line.Substring(0, separator).ToUpperInvariant()] = line.Substring(separator + HeaderSeparator.Length);
        }
        return headers;
    }

    public Dictionary<string, string> ResponseHeaders
    {
        get
        {
            if (!isDone)
                throw new OrvexException(NotDoneMessage);
            return ParseHeaderBlock(responseHeadersString);
        }
    }

    // The body decoded with the charset the response names, else UTF-8.
    public string Text
    {
        get
        {
            if (!isDone)
                throw new OrvexException(NotDoneMessage);
            return TextEncoding().GetString(bytes);
        }
    }

    internal Encoding TextEncoding()
    {
        string contentType;
        if (!ResponseHeaders.TryGetValue(ContentTypeKey, out contentType))
            return Encoding.UTF8;
        int parameter = contentType.IndexOf(CharsetParameter, StringComparison.OrdinalIgnoreCase);
        if (parameter == -1)
            return Encoding.UTF8;
        int equals = contentType.IndexOf('=', parameter);
        if (equals == -1)
            return Encoding.UTF8;
        string name = contentType.Substring(equals + 1).Trim().Trim('\'', '"').Trim();
        try
        {
            return Encoding.GetEncoding(name);
        }
        catch (Exception)
        {
            Debug.Write(UnknownCharsetPrefix + name + UnknownCharsetSuffix);
            return Encoding.UTF8;
        }
    }

    public static string EscapeText(string s) { return EscapeText(s, Encoding.UTF8); }

    // Letters, digits and "-_.~" stay, a space becomes '+', every other byte
    // of the text's encoding becomes '%' and two upper-case hex digits.
    public static string EscapeText(string s, Encoding encoding)
    {
        if (s == null)
            return null;
        if (s.Length == 0)
            return "";
        return WebTranscoder.UrlEncode(s, encoding);
    }

    public static string UnescapeText(string s) { return UnescapeText(s, Encoding.UTF8); }

    // A text with neither '%' nor '+' is returned as it is.
    public static string UnescapeText(string s, Encoding encoding)
    {
        if (s == null)
            return null;
        if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
            return s;
        return WebTranscoder.UrlDecode(s, encoding);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    extern void InitWWW(string url, byte[] postData, string[] headers);
    [MethodImpl(MethodImplOptions.InternalCall)]
    extern void DestroyWWW(bool cancel);

    // The readers raise once the request is disposed.
    public extern bool isDone
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // Null without an error.
    public extern string error
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern string responseHeadersString
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // A new copy on every read; empty until the transfer has finished.
    public extern byte[] bytes
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // The length of the array bytes gives, without copying: 0 until the
    // transfer has finished.
    public extern int size
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
}
}

#pragma once

// Shows a web page inside the application: a web view with a Close button
// over the key window, the status bar shown meanwhile. Close resumes the
// engine. Offered for scripts; nothing in the engine makes one. Main thread.

#include <string>

class ButtonRecord;
class WebViewRecord;

class WebViewController
{
public:
    WebViewController();
    ~WebViewController();
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    void Load(const std::string& url);
    // The Close button.
    void Action();
    // The page shown for a failed load, the error text escaped for HTML.
    void DidFailLoadWithError(const std::string& errorText);

    WebViewRecord* GetWebView() const { return m_WebView; }
    ButtonRecord* GetCloseButton() const { return m_CloseButton; }

private:
    WebViewRecord* m_WebView;
    ButtonRecord* m_CloseButton;
};

// Text with &, <, >, " and ' replaced by their character references.
std::string EscapeHTML(const std::string& text);

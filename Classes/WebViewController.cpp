/*
 * Shows a web page over the main window and returns to the running player when the user closes it.
 * The constructor builds both views and ties their callbacks to this object, Load puts them on the
 * window and starts the request, and Action takes them off again. The views survive a close, so
 * one controller can load page after page; only the destructor deletes them.
 */
#include "Classes/WebViewController.h"

#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"
#include "PlatformDependent/iPhonePlayer/WebViewRecord.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"
#include "Runtime/Misc/PlayerState.h"

namespace
{
// These match UIKit's numbers for the button type and the control event; 64 is the single bit 1 <<
// 6.
const int kRoundedRectButton = 1;
const int kTouchUpInside = 64;
} // namespace

// Works in one pass over the input, so the ampersand of an inserted reference is never escaped
// again: a<b&c becomes a&lt;b&amp;c. The reserved size is only a lower bound, as each replacement
// is longer than its character.
std::string EscapeHTML(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

WebViewController::WebViewController()
{
    // The two frames stack without a gap: the web view covers y 16 to 448, and the button takes
    // the next 32 points down to 480.
    m_WebView = new WebViewRecord(Rectf(0.0F, 16.0F, 320.0F, 432.0F));
    for (float& component : m_WebView->backgroundColor)
        component = 1.0F;
    m_WebView->scalesPageToFit = true;
    // Both callbacks capture this, which is one reason the class can't be copied: a copy's views
    // would still call the first controller.
    m_WebView->didFailLoad = [this](const std::string& errorText) { DidFailLoadWithError(errorText); };

    m_CloseButton = new ButtonRecord(kRoundedRectButton, Rectf(0.0F, 448.0F, 320.0F, 32.0F));
    m_CloseButton->normalTitle = "Close";
    m_CloseButton->clearBackground = true;
    m_CloseButton->controlEvents = kTouchUpInside;
    m_CloseButton->action = [this] { Action(); };
}

WebViewController::~WebViewController()
{
    // The views are detached before deletion so that the window is not left holding pointers to
    // freed records.
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    delete m_WebView;
    delete m_CloseButton;
}

void WebViewController::Load(const std::string& url)
{
    // The hook may be unset or return null. The views are then not attached, but the status bar
    // still changes and the request is still made.
    WindowRecord* window = GetShellSeams().getMainWindow != nullptr ? GetShellSeams().getMainWindow() : nullptr;
    if (window != nullptr)
    {
        window->AddSubview(m_WebView);
        // Added after the web view, and therefore above it in the window's order.
        window->AddSubview(m_CloseButton);
    }
    GetScreenFrames().statusBarHidden = false;
    m_WebView->LoadRequest(url);
}

// Undoes what Load did and sets the player running whatever its state was; Load itself doesn't
// pause it.
void WebViewController::Action()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    GetScreenFrames().statusBarHidden = true;
    ShellSetPlayerPause(kPlayerRunning);
}

// The error page goes into the same web view, so the Close button stays usable.
void WebViewController::DidFailLoadWithError(const std::string& errorText)
{
    // The description can hold text from the URL: escaped, it stays text.
    m_WebView->LoadHTMLString("<html><center><font size=+5 color='red'>An error occurred:<br>" + EscapeHTML(errorText) +
                              "</font></center></html>");
}

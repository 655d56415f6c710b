#pragma once

#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

#include <functional>
#include <string>

// The web view stand-in: records what it is asked to load. A test makes a
// load fail with an error text, which reaches the delegate's failure call.
class WebViewRecord : public ViewRecord
{
public:
    explicit WebViewRecord(const Rectf& frame) : ViewRecord(frame) {}

    bool scalesPageToFit = false;
    float backgroundColor[4] = {0.0F, 0.0F, 0.0F, 0.0F};
    // The delegate's failure call with the error's description.
    std::function<void(const std::string& errorText)> didFailLoad;

    void LoadRequest(const std::string& url) { m_LastRequest = url; }
    void LoadHTMLString(const std::string& html) { m_LastHTML = html; }
    const std::string& GetLastRequest() const { return m_LastRequest; }
    const std::string& GetLastHTML() const { return m_LastHTML; }

    // Tests: the current load fails.
    void FailLoad(const std::string& errorText)
    {
        if (didFailLoad)
            didFailLoad(errorText);
    }

private:
    std::string m_LastRequest;
    std::string m_LastHTML;
};

// A button: its type, title, colours and one action for one control event.
class ButtonRecord : public ViewRecord
{
public:
    ButtonRecord(int buttonType, const Rectf& frame) : ViewRecord(frame), m_ButtonType(buttonType) {}

    int GetButtonType() const { return m_ButtonType; }
    std::string normalTitle;
    bool clearBackground = false;
    int controlEvents = 0;
    std::function<void()> action;

    // Tests: a touch up inside (control event 64).
    void Tap()
    {
        if ((controlEvents & 64) != 0 && action)
            action();
    }

private:
    int m_ButtonType;
};

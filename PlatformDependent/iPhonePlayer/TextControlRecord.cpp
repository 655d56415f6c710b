/*
 * Routes a text control's focus calls to the shared system keyboard, whose first-responder pointer
 * is the only focus state, and has it forget a dying control.
 */
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"

#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"

TextControlRecord::~TextControlRecord()
{
    GetSystemKeyboard().ForgetControl(this);
}

bool TextControlRecord::BecomeFirstResponder()
{
    return GetSystemKeyboard().Focus(this);
}

bool TextControlRecord::ResignFirstResponder()
{
    return GetSystemKeyboard().Unfocus(this);
}

bool TextControlRecord::IsFirstResponder() const
{
    return GetSystemKeyboard().GetFirstResponder() == this;
}

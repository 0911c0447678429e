/*
 * A single-line text control that edits only at its end. Becoming first responder turns on
 * editing, shows the keyboard, tells the delegate, sends the control event and posts a
 * notification, in that order; resigning undoes it the same way. While editing, insertText,
 * deleteBackward and returnKey first ask the delegate, and the edit is dropped if it refuses.
 * Edits report their range in UTF-16 units, although m_text is held as UTF-8 bytes. drawRect shows
 * the text or the placeholder, with bullets for secure text, and draws a caret while editing.
 */
#include "uikit/TextField.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Text.h"
#include "graphics/Context.h"
#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Keyboard.h"

#include <algorithm>

namespace ui {
namespace {

// The caret and the gap before it, after the text.
constexpr cg::Float CaretRoom = 3;

// The length in bytes of the last character (a UTF-8 sequence) of the text.
std::size_t lastCharacterBytes(const std::string& text)
{
    if (text.empty())
        return 0;
    // Walks back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. For "aé" (61 C3 A9), i
    // starts at 2; A9 is a continuation byte, so i becomes 1, and the result is 3 - 1 = 2.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return text.size() - i;
}

} // namespace

TextField::TextField() : TextField(cg::Rect{})
{
}

TextField::TextField(cg::Rect frame)
    : Control(frame), m_font(Font::systemFontOfSize(17)), m_textColor(Color::blackColor())
{
}

void TextField::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextField::setFont(ns::Ref<Font> font)
{
    // A null font falls back to the 17-point system font, so drawRect can always dereference
    // m_font.
    m_font = font ? std::move(font) : Font::systemFontOfSize(17);
}

void TextField::post(const char* name)
{
    ns::NotificationCenter::defaultCenter().postNotification(name, self<TextField>());
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // Holds a reference to the field for the rest of the call, while the delegate, the targets and
    // the observers run.
    auto keep = self<TextField>();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    // The delegate is asked before Control, so a refusal from either one leaves editing off and
    // the text untouched.
    if (!Control::becomeFirstResponder())
        return false;
    m_editing = true;
    // Clearing here sends no editing-changed event and posts no change notification.
    if (m_clearsOnBeginEditing)
        m_text.clear();
    Keyboard::show();
    if (delegate)
        delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    post(TextFieldTextDidBeginEditingNotification);
    return true;
}

bool TextField::resignFirstResponder()
{
    // A field that is not first responder goes to Control alone, with no delegate calls and no
    // events.
    if (!isFirstResponder())
        return Control::resignFirstResponder();
    auto keep = self<TextField>();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textFieldShouldEndEditing(*this))
        return false;
    if (!Control::resignFirstResponder())
        return false;
    m_editing = false;
    // When focus moves straight to another text input, the keyboard stays up.
    if (!dynamic_cast<TextInput*>(Responder::firstResponder()))
        Keyboard::hide();
    if (delegate)
        delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    post(TextFieldTextDidEndEditingNotification);
    return true;
}

void TextField::didTapInside()
{
    becomeFirstResponder();
}

void TextField::insertText(const std::string& text)
{
    if (!m_editing)
        return;
    auto keep = self<TextField>();
    // The proposed change is an insertion at the end: its offset is the UTF-16 length of the text
    // and its length is 0.
    if (auto delegate = m_delegate.lock();
        delegate && !delegate->textField(*this, ns::utf16Length(m_text), 0, text))
        return;
    m_text += text;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    post(TextFieldTextDidChangeNotification);
}

void TextField::deleteBackward()
{
    if (!m_editing || m_text.empty())
        return;
    auto keep = self<TextField>();
    std::size_t bytes = lastCharacterBytes(m_text);
    std::string last = m_text.substr(m_text.size() - bytes);
    std::size_t units = ns::utf16Length(last);
    // For m_text "a😀" (5 bytes, 3 UTF-16 units), the last character is 4 bytes and 2 units, so the
    // delegate is asked about range (1, 2) with empty replacement text.
    if (auto delegate = m_delegate.lock();
        delegate && !delegate->textField(*this, ns::utf16Length(m_text) - units, units, ""))
        return;
    m_text.resize(m_text.size() - bytes);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    post(TextFieldTextDidChangeNotification);
}

void TextField::returnKey()
{
    if (!m_editing)
        return;
    auto keep = self<TextField>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldReturn(*this))
        return;
    // Ending on return is what the targets of that event ask for.
    if (hasActionsForEvents(ControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

void TextField::drawRect(cg::Context& context, cg::Rect)
{
    cg::Rect b = bounds();
    if (m_borderStyle == TextBorderStyle::RoundedRect || m_borderStyle == TextBorderStyle::Bezel ||
        m_borderStyle == TextBorderStyle::Line) {
        context.setRGBFillColor(1, 1, 1, 1);
        context.fillRect(b);
        context.setRGBStrokeColor(0.6f, 0.6f, 0.6f, 1);
        context.setLineWidth(1);
        context.strokeRect(cg::inset(b, 0.5f, 0.5f));
    }
    cg::Rect textRect = cg::inset(b, 6, 0);
    std::string shown = m_text;
    if (m_secure) {
        shown.clear();
        // One bullet per UTF-16 unit, so a character outside the Basic Multilingual Plane shows as
        // two bullets.
        for (std::size_t i = 0, n = ns::utf16Length(m_text); i < n; ++i)
            shown += "\u2022";
    }
    const Font& font = *m_font;
    cg::Float h = font.lineHeight();
    cg::Rect line = cg::makeRect(textRect.origin.x, textRect.origin.y + (textRect.size.height - h) / 2,
                                 textRect.size.width, h);
    // While typing, a text longer than the field shows its end with the caret after it, as a field scrolls
    // to where the typing goes on, its start cut off at the field's left. At rest the field shows the
    // start, cut with an ellipsis.
    std::string end;
    cg::Float width = 0;
    if (m_editing) {
        end = textForOneLine(shown, LineBreakMode::HeadTruncation);
        width = sizeWithFont(end, font).width;
    }
    // The text is scrolled when its end plus the caret room does not fit the line. For example,
    // width 200 + 3 > 195.
    bool scrolled = m_editing && width + CaretRoom > line.size.width;
    if (shown.empty()) {
        if (m_placeholder && !m_placeholder->empty()) {
            context.setRGBFillColor(0.7f, 0.7f, 0.7f, 1);
            drawText(context, *m_placeholder, line, font, LineBreakMode::TailTruncation, m_alignment);
        }
    } else {
        context.setFillColor(m_textColor ? m_textColor->CGColor() : cg::Color{0, 0, 0, 1});
        if (scrolled) {
            context.saveGState();
            context.clipToRect(line);
            // The text's right edge sits CaretRoom before the line's right edge, and the clip cuts
            // off its start at the left.
            drawText(context, end, cg::makeRect(line.maxX() - CaretRoom - width, line.origin.y, width + 1, h),
                     font, LineBreakMode::Clip);
            context.restoreGState();
        } else {
            drawText(context, shown, line, font, LineBreakMode::TailTruncation, m_alignment);
        }
    }
    if (m_editing) {
        // Unscrolled text keeps its caret just after the measured end. Here width is that of the
        // head-truncated text, which is the full text whenever it fits.
        cg::Float x = scrolled ? line.maxX() - CaretRoom : line.origin.x + width;
        context.setRGBFillColor(0.2f, 0.4f, 0.9f, 1);
        context.fillRect(cg::makeRect(x + 1, line.origin.y, 2, h));
    }
}

} // namespace ui

/*
 * Declares the one-line text field and the delegate it consults. The setters of anything the field
 * draws store the value and mark it for redraw; keyboard type, return key type and accessory view
 * are only stored. The focus hooks overridden from Control ask the delegate before the focus
 * changes and, once it has changed, send the editing events and tell the delegate. The delegate is
 * held weakly: once released it counts as absent, so every question is answered yes.
 */
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

namespace platform {

class TextField;

// What a text field asks and tells its delegate. Every answer defaults to yes.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Asked by shouldBecomeFirstResponder; no keeps the field from taking the focus.
    virtual bool textFieldShouldBeginEditing(const std::shared_ptr<TextField>& textField) {
        (void)textField;
        return true;
    }
    virtual void textFieldDidBeginEditing(const std::shared_ptr<TextField>& textField) { (void)textField; }
    // Asked before the focus leaves; no keeps the field editing.
    virtual bool textFieldShouldEndEditing(const std::shared_ptr<TextField>& textField) {
        (void)textField;
        return true;
    }
    virtual void textFieldDidEndEditing(const std::shared_ptr<TextField>& textField) { (void)textField; }
    // The return key was pressed.
    virtual bool textFieldShouldReturn(const std::shared_ptr<TextField>& textField) {
        (void)textField;
        // Yes makes pressReturn send editing-did-end-on-exit; no sends nothing and is returned to
        // the caller.
        return true;
    }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress
};
enum class ReturnKeyType { Default, Go, Next, Done, Send, Join };

// A one-line editable text. Typing goes through insertText (as the keyboard does); the return
// key asks the delegate (held weakly) and then sends editing-did-end-on-exit.
class TextField : public Control {
public:
    using Control::Control;

    std::string className() const override { return "TextField"; }
    std::string debugDescription() const override;

    const std::string& text() const { return m_text; }
    // Setting the text from code sends no editing-changed, unlike insertText and deleteBackward.
    void setText(const std::string& text) {
        m_text = text;
        setNeedsDisplay();
    }
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder) {
        m_placeholder = placeholder;
        setNeedsDisplay();
    }
    // While on, debugDescription shows dots in place of the text.
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure) {
        m_secure = secure;
        setNeedsDisplay();
    }
    const Font& font() const { return m_font; }
    void setFont(const Font& font) {
        m_font = font;
        setNeedsDisplay();
    }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) {
        m_textColor = color;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment) {
        m_textAlignment = alignment;
        setNeedsDisplay();
    }
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style) {
        m_borderStyle = style;
        setNeedsDisplay();
    }
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    const std::shared_ptr<View>& inputAccessoryView() const { return m_inputAccessoryView; }
    // Only stored; nothing shown here places the view.
    void setInputAccessoryView(std::shared_ptr<View> view) { m_inputAccessoryView = std::move(view); }

    // Nothing once the delegate was released.
    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { m_delegate = delegate; }

    // Editing means exactly holding the focus.
    bool isEditing() const { return isFirstResponder(); }
    // A disabled field cannot take the focus, so it takes no typing either.
    bool canBecomeFirstResponder() const override { return isEnabled(); }

    // The keyboard: only while the field has the focus.
    bool insertText(const std::string& text);
    // Removes the last code point; with empty text it still returns true but sends no event.
    bool deleteBackward();
    // Returns the delegate's answer (yes without a delegate); false when the field has no focus.
    bool pressReturn();

protected:
    bool shouldBecomeFirstResponder() override;
    void didBecomeFirstResponder() override;
    bool shouldResignFirstResponder() override;
    void didResignFirstResponder() override;

private:
    // Works only while the field is owned by a shared_ptr, since it rests on shared_from_this.
    std::shared_ptr<TextField> self();

    std::string m_text;
    std::string m_placeholder;
    bool m_secure = false;
    // Defaults: 17-point system font, black text, left alignment, no border.
    Font m_font = Font::systemFontOfSize(17.0);
    Color m_textColor = Color::blackColor();
    TextAlignment m_textAlignment = TextAlignment::Left;
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    std::shared_ptr<View> m_inputAccessoryView;
    std::weak_ptr<TextFieldDelegate> m_delegate;
};

} // namespace platform

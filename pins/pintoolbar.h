#pragma once

// The small bar shown above a pin while the pointer is over it: copy, save,
// edit, recognise text and close. A top-level window of its own that never
// takes focus; the pin owns it and connects its buttons.

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace tessary {

class PinWindow;

class PinToolbar : public QWidget {
    Q_OBJECT
public:
    explicit PinToolbar(PinWindow* owner);

    QToolButton* copyButton() const { return m_copyButton; }
    QToolButton* saveButton() const { return m_saveButton; }
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* ocrButton() const { return m_ocrButton; }
    QToolButton* closeButton() const { return m_closeButton; }

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The tooltips, set again on a change of the interface language.
    void retranslate();

    QPointer<PinWindow> m_owner;
    QToolButton* m_copyButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QToolButton* m_editButton = nullptr;
    QToolButton* m_ocrButton = nullptr;
    QToolButton* m_closeButton = nullptr;
};

}  // namespace tessary

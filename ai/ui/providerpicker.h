#pragma once

// The button that chooses a profile's provider preset: closed it shows the
// preset's label and protocol badge; clicked it opens a searchable popup of
// the chat presets, grouped, each tagged local, tested or unverified.

#include <QPushButton>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tessary::ui {
class Badge;
}

namespace tessary::aiaccess {

class ProviderPicker : public QPushButton {
    Q_OBJECT
public:
    explicit ProviderPicker(QWidget* parent = nullptr);

    // Shows the preset without announcing a choice.
    void setPresetKey(const QString& key);
    QString presetKey() const { return m_key; }

    void openPopup();
    void fillList(const QString& filter);
    void choose(const QString& key);
    void refreshTheme();

    QStringList visibleKeysForTesting() const;
    void openWithFilterForTesting(const QString& text);
    QFrame* popupForTesting() const { return m_popup; }
    QString labelTextForTesting() const;

Q_SIGNALS:
    void presetChosen(const QString& key);

private:
    QString m_key;
    QLabel* m_label = nullptr;
    ui::Badge* m_badge = nullptr;
    QLabel* m_chevron = nullptr;
    QFrame* m_popup = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace tessary::aiaccess

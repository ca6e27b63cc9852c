#pragma once

// The card of the AI settings that lists the stored service profiles, marks
// the current one and offers per row: make current, test, share, edit and
// delete; at the top, creating a profile (and importing shared text). Every
// change goes to the settings store at once; the card rebuilds from the store
// whenever the profiles change, whoever changed them.

#include "ai/aiprofile.h"
#include "ai/ui/connectiontester.h"
#include "platform/clipboardservice.h"
#include "ui/card.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessary::ui {
class Empty;
class Button;
}  // namespace tessary::ui

namespace tessary::aiaccess {

class AiServicesCard : public ui::Card {
    Q_OBJECT
public:
    struct RowResult {
        bool succeeded = false;
        QString summary;
        bool offerEdit = false;
    };

    explicit AiServicesCard(QWidget* parent = nullptr);

    void reload() { rebuild(); }

    void openCreator();
    void openEditor(const QString& id);
    void openImporter();
    void setCurrent(const QString& id);
    void runTest(const QString& id);
    void presentTest(const QString& id, const TestOutcome& outcome);
    void share(const QString& id);
    void remove(const QString& id);

    static QString shareTextFor(const AiProfile& profile, const QString& key);
    static QString uniqueName(const QString& name, const QList<AiProfile>& profiles);

    // For automated checks of the interface.
    int rowCount() const;
    bool emptyStateVisible() const;
    QString rowTextForTesting(int row) const;
    bool triggerRowActionForTesting(int row, const QString& action);
    QString subtitleForTesting() const;
    void setConfirmRemoveForTesting(std::function<bool(const QString&)> confirm) { m_confirmRemove = std::move(confirm); }
    // The copy hook gets the text and whether it carries a key.
    void setCopyTextForTesting(std::function<void(const QString&, bool)> copy) { m_copyText = std::move(copy); }
    void setConfirmShareKeyForTesting(std::function<bool(const QString&)> confirm) { m_confirmShareKey = std::move(confirm); }
    void setSecretLifetimeForTesting(int ms) { m_secretLifetimeMs = ms; }

Q_SIGNALS:
    void notice(int kind, const QString& text);

private:
    void rebuild();
    QWidget* buildRow(const AiProfile& profile, bool current);
    void applyTheme();
    void refreshSubtitle();

    QVBoxLayout* m_rows = nullptr;
    QWidget* m_list = nullptr;
    ui::Empty* m_empty = nullptr;
    QHash<QString, RowResult> m_results;
    QSet<QString> m_testing;
    std::function<bool(const QString&)> m_confirmRemove;
    std::function<void(const QString&, bool)> m_copyText;
    // Asked, for one share of a profile that has a key, whether the key goes
    // along; true only for an explicit yes.
    std::function<bool(const QString&)> m_confirmShareKey;
    int m_secretLifetimeMs = ClipboardService::kSecretLifetimeMs;
    bool m_suppressReload = false;

    QLabel* m_subtitle = nullptr;
};

}  // namespace tessary::aiaccess

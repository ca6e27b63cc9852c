#pragma once

// The modal editor of one AI service profile: name, provider preset, base
// URL, key, model and two optional token limits, with a free model-list fetch
// and a live test whose failures are explained at the field concerned. It
// works on a copy and stores nothing; the services card stores what an
// accepted dialog hands back.

#include "ai/aiprofile.h"
#include "ai/tokenlimits.h"
#include "ai/ui/connectiontester.h"
#include "ui/framelessdialog.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRegularExpressionValidator;
class QVBoxLayout;

namespace tessary::ui {
class Badge;
class Banner;
class Button;
class TitleBar;
}  // namespace tessary::ui

namespace tessary::aiaccess {

class FieldFix;
class ProviderPicker;

class AiServiceDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    AiServiceDialog(const AiProfile& profile, const QString& key, bool creating, QWidget* parent = nullptr);
    ~AiServiceDialog() override;

    AiProfile profile() const { return draft(); }
    std::optional<QString> newKey() const;
    QString effectiveKey() const;
    bool baseRowVisible() const;
    bool baseNeedVisible() const;
    void presentFetch(const aiprofile::VerifyResult& result);

    // For automated checks of the interface.
    struct Parts {
        QLineEdit* name;
        ProviderPicker* picker;
        QLineEdit* base;
        QLineEdit* key;
        QComboBox* model;
        ui::Button* fetch;
        ui::Button* test;
        ui::Button* save;
        ui::Button* revert;
        QLabel* status;
        QLabel* keyError;
        QLabel* baseError;
        QLabel* baseNeed;
        QLabel* extraNote;
        QLabel* keyNote;
        QLabel* baseCaption;
        FieldFix* fix;
        QFrame* resultArea;
        QLineEdit* limitField[2];
        ui::Badge* limitBadge[2];
        QLabel* limitHint[2];
    };
    Parts partsForTesting() const { return m_w; }
    ui::Banner* resultBannerForTesting() const { return m_result; }
    ConnectionTester* testerForTesting() const { return m_tester; }
    bool fetchRunning() const { return m_fetchRunning; }
    bool testRunning() const { return m_testRunning; }
    const QHash<QString, aiprofile::TokenLimits>& modelLimitsForTesting() const { return m_modelLimits; }

private:
    void buildUi();
    QWidget* makeBlock(const QString& caption, QLabel** captionOut, QLabel** sideNote, QVBoxLayout** body);
    void buildLimitColumn(QGridLayout* grid, int column, const QString& caption);
    void loadFrom(const AiProfile& profile);

    void onPresetChosen(const QString& key);
    void refreshPresetMeta();
    bool presetHidesBase() const;
    AiProfile draft() const;
    void updateGates();
    void clearOutcome();
    // The user changed what a running check was about: it must not report.
    void dropRunningCheck();
    void toggleKeyEcho();
    void applyTheme();
    void onSave();

    void onFetch();
    void onTest();
    void presentTest(const TestOutcome& outcome);
    void presentVerifyError(const aiprofile::VerifyError& error);
    void showResult(int kind, const QString& title, const QString& body, const QString& actionText,
                    std::function<void()> action);
    void setBusy(bool fetching, bool testing);
    void setStatus(const QString& objectName, const QString& text);

    void refreshModelChoices(const QList<QString>& ids, bool fetched);
    void revertModelChoices();
    void refreshLimits();

    QString presetKey() const;

    AiProfile m_profile;
    QString m_storedKey;
    bool m_creating = false;
    QHash<QString, aiprofile::TokenLimits> m_modelLimits;
    bool m_fetchRunning = false;
    bool m_testRunning = false;
    ConnectionTester* m_tester = nullptr;
    ui::Banner* m_result = nullptr;

    Parts m_w{};
    ui::TitleBar* m_titleBar = nullptr;
    QLabel* m_presetHint = nullptr;
    QLabel* m_facts = nullptr;
    QWidget* m_baseBlock = nullptr;
    QLabel* m_baseHint = nullptr;
    QAction* m_keyToggle = nullptr;
    QVBoxLayout* m_resultLayout = nullptr;
    QRegularExpressionValidator* m_tokenValidator = nullptr;
};

// Why a preset cannot be used here: a required setting the dialog has no
// field for, named by its label; empty when there is none.
QString missingExtraReason(const QString& presetKey, const aiprofile::Spec& spec);

// A limit field's number: digits with optional commas or spaces, above 0,
// within 32 bits; anything else is no value.
std::optional<quint32> parseTokens(const QString& text);
// "%1 ms" below a second, else seconds with one decimal.
QString latencyText(quint32 ms);

}  // namespace tessary::aiaccess

// The chat window's head row (service profile and model), the model a
// request uses, the token label with its rough price, the consent label
// naming where requests go, and the key hint of the welcome view.

#include "ai/ui/aichatdialog.h"

#include "ai/aiapiservice.h"
#include "ai/aiprofile.h"
#include "core/configmanager.h"
#include "ui/controlid.h"
#include "ui/plaintext.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

namespace tessary {

namespace {

// Builds two linked combo boxes whose contents come from ConfigManager, and derives the label
// texts that depend on them. A user's choice is written to ConfigManager; a change made there
// comes back through aiProfilesChanged and refills the boxes, the consent label and the key hint.
// The refill methods block the combo's signals, so filling a box never counts as a choice. The
// model list is built from the active profile, so the profile has to be set before the models are
// refilled. The refresh methods return early while their widget does not exist, so they may be
// called before the widgets are built.
constexpr auto kOpenAiHost = "api.openai.com";
constexpr auto kAnthropicHost = "api.anthropic.com";

// The key is a lower-case fragment to look for inside a model id, not a whole id. It must be lower
// case because tokenLabelText lower-cases the id before searching.
struct Price {
    const char* key;
    double input;
    double output;
};

// Per million tokens; the first key found in the lower-cased id wins, so
// "gpt-4o-mini" stands before "gpt-4o".
constexpr Price kPrices[] = {
    {"opus", 15, 75},          {"haiku", 1, 5},     {"sonnet", 3, 15},
    {"gpt-4o-mini", 0.15, 0.6}, {"gpt-4o", 2.5, 10}, {"gpt-4-turbo", 10, 30},
};
// Used when no fragment matches, at the same rates as the "sonnet" row. Its empty key is never
// searched for, since this entry is outside the table.
constexpr Price kDefaultPrice = {"", 3, 15};
// Multiplies the amount worked out from the table into the ¥ figure of the token label.
constexpr double kYuanPerUnit = 7.2;

// The host a request really goes to, else the public host of the service.
QString endpointHost(const QString& endpoint, const QString& provider)
{
    if (!endpoint.isEmpty()) {
        const QString host = QUrl(endpoint, QUrl::TolerantMode).host(QUrl::FullyDecoded);
        if (!host.isEmpty())
            return host;
    }
    if (provider == QLatin1String("openai"))
        return QString::fromLatin1(kOpenAiHost);
    // A custom service has no public host to fall back on, so a placeholder text stands in for the
    // name.
    if (provider == QLatin1String("custom"))
        return AiChatDialog::tr("（自定义服务）");
    // Reached for "anthropic" and also for any provider value not matched above.
    return QString::fromLatin1(kAnthropicHost);
}

QString protocolName(const QString& provider)
{
    if (provider == QLatin1String("anthropic"))
        return QStringLiteral("Messages");
    if (provider == QLatin1String("openai"))
        return QStringLiteral("Chat");
    return AiChatDialog::tr("自定义");
}

}  // namespace

// Adds input and output cost at separate rates, then converts to yuan. For "gpt-4o-mini" with 1000
// input and 500 output tokens: (1000 × 0.15 + 500 × 0.6) / 1e6 = 0.00045, times 7.2 is 0.00324,
// shown as 1500 tokens and ¥0.0032.
QString AiChatDialog::tokenLabelText(const QString& modelId, int inputTokens, int outputTokens)
{
    const QString id = modelId.toLower();
    Price price = kDefaultPrice;
    for (const Price& row : kPrices) {
        if (id.contains(QLatin1String(row.key))) {
            price = row;
            break;
        }
    }
    const double cost = (double(inputTokens) * price.input + double(outputTokens) * price.output) / 1e6;
    // Each count is widened before the addition, so two large int values cannot overflow in the
    // sum.
    return tr("%1 token · 预计 ¥%2")
        .arg(qint64(inputTokens) + qint64(outputTokens))
        .arg(cost * kYuanPerUnit, 0, 'f', 4);
}

QWidget* AiChatDialog::buildHeadRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("AiHeadRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_profileCombo = new QComboBox(row);
    m_profileCombo->setObjectName(QStringLiteral("AiProfileCombo"));
    ui::setControlId(m_profileCombo, QStringLiteral("ai-provider-combo"));
    m_profileCombo->setAccessibleName(tr("AI 服务配置档"));
    m_profileCombo->setToolTip(tr("Provider 配置档 —— 在 设置 · AI 里增删改"));
    m_profileCombo->setAccessibleDescription(m_profileCombo->toolTip());
    m_profileCombo->setFixedHeight(26);
    m_profileCombo->setMinimumWidth(150);
    // Filled before the connect below; later refills rely on the signal blocker inside the method
    // instead.
    refreshProfileCombo();
    connect(m_profileCombo, &QComboBox::currentIndexChanged, this, &AiChatDialog::onProfileChosen);

    m_modelCombo = new QComboBox(row);
    m_modelCombo->setObjectName(QStringLiteral("AiModelCombo"));
    ui::setControlId(m_modelCombo, QStringLiteral("ai-model-combo"));
    m_modelCombo->setAccessibleName(tr("模型"));
    m_modelCombo->setAccessibleDescription(tr("这次对话用哪个模型回答"));
    m_modelCombo->setToolTip(tr("模型"));
    m_modelCombo->setFixedHeight(26);
    m_modelCombo->setMinimumWidth(150);
    refreshModelCombo();
    connect(m_modelCombo, &QComboBox::currentIndexChanged, this, &AiChatDialog::onModelChosen);

    m_settingsButton = new QPushButton(tr("AI 设置"), row);
    m_settingsButton->setObjectName(QStringLiteral("HeadConfigBtn"));
    ui::setControlId(m_settingsButton, QStringLiteral("ai-settings-btn"));
    m_settingsButton->setAccessibleDescription(tr("打开设置里的 AI 页"));
    m_settingsButton->setCursor(Qt::PointingHandCursor);
    m_settingsButton->setFixedHeight(26);
    // An explicit hide keeps the button hidden when the row is shown; otherwise a child widget
    // would appear together with its parent.
    m_settingsButton->hide();
    connect(m_settingsButton, &QPushButton::clicked, this, &AiChatDialog::aiConfigRequested);

    layout->addWidget(m_profileCombo);
    layout->addWidget(m_modelCombo);
    layout->addWidget(m_settingsButton);
    m_headRow = row;
    applyHeadRowStyle();

    // Profiles added, removed or made current in the settings show at once,
    // so a model choice always lands in the profile that is really current.
    connect(&ConfigManager::instance(), &ConfigManager::aiProfilesChanged, this, [this] {
        refreshProfileCombo();
        refreshModelCombo();
        refreshConsentLabel();
        refreshKeyHint();
    });
    return row;
}

void AiChatDialog::refreshProfileCombo()
{
    if (!m_profileCombo)
        return;
    // clear() and addItem() change the current index. Unblocked, that would run onProfileChosen
    // and write a profile nobody picked into the configuration. The blocker restores the signals
    // when the method returns.
    const QSignalBlocker blocker(m_profileCombo);
    m_profileCombo->clear();
    const ConfigManager& config = ConfigManager::instance();
    const QList<AiProfile> profiles = config.aiProfiles();
    const QString active = config.activeAiProfileId();
    for (const AiProfile& p : profiles) {
        const QString name = aiShownName(p);
        m_profileCombo->addItem(QStringLiteral("%1 · %2").arg(name, protocolName(p.provider)), p.id);
        if (p.id == active)
            m_profileCombo->setCurrentIndex(m_profileCombo->count() - 1);
    }
    if (profiles.isEmpty()) {
        // The empty id marks this row as a placeholder, which onProfileChosen ignores.
        m_profileCombo->addItem(tr("（未配置 Provider）"), QString());
        m_profileCombo->setEnabled(false);
    } else {
        m_profileCombo->setEnabled(true);
    }
}

void AiChatDialog::refreshModelCombo()
{
    if (!m_modelCombo)
        return;
    // Without this, a refill would run onModelChosen and overwrite the stored model with whichever
    // row became current during the rebuild.
    const QSignalBlocker blocker(m_modelCombo);
    m_modelCombo->clear();
    const ConfigManager& config = ConfigManager::instance();
    const AiProfile profile = config.activeAiProfile();
    // Each pair holds the shown name and the model id; the id doubles as the text when the name is
    // empty.
    for (const auto& model : aiPresetById(profile.preset)->models)
        m_modelCombo->addItem(model.first.isEmpty() ? model.second : model.first, model.second);
    const QString stored = config.aiChatModel();
    // A stored model that the preset does not list gets its own row at the end, so it stays
    // visible and selected. With nothing stored, the first row added remains current, as Qt
    // selects it on insertion into an empty box.
    if (!stored.isEmpty()) {
        int at = m_modelCombo->findData(stored);
        if (at < 0) {
            m_modelCombo->addItem(stored, stored);
            at = m_modelCombo->count() - 1;
        }
        m_modelCombo->setCurrentIndex(at);
    }
    if (m_modelCombo->count() == 0) {
        m_modelCombo->addItem(tr("（在 AI 设置里填模型名）"), QString());
        m_modelCombo->setEnabled(false);
    } else {
        m_modelCombo->setEnabled(true);
    }
}

void AiChatDialog::onProfileChosen(int index)
{
    if (index < 0 || !m_profileCombo)
        return;
    const QString id = m_profileCombo->itemData(index).toString();
    ConfigManager& config = ConfigManager::instance();
    // Skips the placeholder row and a repeated choice of the active profile, so neither causes a
    // write.
    if (id.isEmpty() || id == config.activeAiProfileId())
        return;
    // Must come before the two refreshes, because both read the active profile back from
    // ConfigManager.
    config.setActiveAiProfileId(id);
    refreshModelCombo();
    refreshConsentLabel();
}

void AiChatDialog::onModelChosen(int index)
{
    if (index < 0 || !m_modelCombo)
        return;
    QString model = m_modelCombo->itemData(index).toString();
    // A row without an id is stored under its shown text, trimmed.
    if (model.isEmpty())
        model = m_modelCombo->itemText(index).trimmed();
    ConfigManager::instance().setAiChatModel(model);
}

// Prefers the row selected in the box; the empty data of the placeholder row, or a missing box,
// leads to the effective model from the configuration.
QString AiChatDialog::currentModelId() const
{
    if (m_modelCombo) {
        const QString chosen = m_modelCombo->currentData().toString().trimmed();
        if (!chosen.isEmpty())
            return chosen;
    }
    return ConfigManager::instance().aiChatModelEffective();
}

void AiChatDialog::updateTokenLabel()
{
    if (!m_tokenLabel)
        return;
    m_tokenLabel->setText(tokenLabelText(currentModelId(), m_inputTokens, m_outputTokens));
    // Only an embedded dialog reports the text outward, with a streaming prefix while activeBusy()
    // holds.
    if (m_embedded)
        emit summaryChanged(activeBusy() ? tr("流式接收中 · %1").arg(m_tokenLabel->text()) : m_tokenLabel->text());
}

void AiChatDialog::refreshConsentLabel()
{
    if (!m_consentLabel)
        return;
    // The host requests really go to: the profile's own address, else its
    // preset's; the public host of the service only when both are empty.
    const AiProfile profile = ConfigManager::instance().activeAiProfile();
    ui::setPlainText(m_consentLabel,
                     tr("本次请求将发送到 %1").arg(endpointHost(aiEffectiveBaseUrl(profile), profile.provider)));
}

void AiChatDialog::refreshKeyHint()
{
    if (!m_keyHintLabel)
        return;
    // The hint is visible exactly when the service reports no API key, so this has to run again
    // after a key or profile change.
    m_keyHintLabel->setVisible(!AiApiService::instance().hasApiKey());
}

}  // namespace tessary

// The service editor: layout, loading, presets, the key rules, the draft and
// the gates. Checks are in aiservicedialog_checks.cpp, the model list and the
// limits in aiservicedialog_limits.cpp.
#include "ai/ui/aiservicedialog.h"

#include "ai/aispec.h"
#include "ai/presetlookup.h"
#include "ai/ui/aiaccess.h"
#include "ai/ui/providerpicker.h"
#include "ai/verifyerror.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/titlebar.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace tessary::aiaccess {

namespace {

const aiprofile::Spec& spec()
{
    return aiprofile::Spec::instance();
}

QLabel* makeLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("AiFieldHint"));
    l->setWordWrap(true);
    return l;
}

}  // namespace

QString missingExtraReason(const QString& presetKey, const aiprofile::Spec& spec)
{
    if (presetKey.isEmpty())
        return {};
    const std::optional<aiprofile::VerifyError> missing = aiprofile::checkRequiredFields(presetKey, {}, spec);
    if (!missing)
        return {};
    QString label = missing->key;
    if (const aiprofile::Preset* p = spec.presetByKey(presetKey)) {
        for (const aiprofile::ExtraField& f : p->extraFields) {
            if (f.key == missing->key && !f.label.isEmpty())
                label = aiprofile::shownText(f.label);
        }
    }
    return AiServiceDialog::tr("这个服务商还要求填写「%1」，这里暂时没有这一项，所以不能获取、测试或保存。").arg(label);
}

AiServiceDialog::AiServiceDialog(const AiProfile& profile, const QString& key, bool creating, QWidget* parent)
    : FramelessDialog(parent), m_profile(profile), m_storedKey(key), m_creating(creating)
{
    m_tester = new ConnectionTester(this);
    setObjectName(QStringLiteral("AiServiceDialog"));
    setModal(true);
    buildUi();
    loadFrom(profile);
    setRestyle([this] { applyTheme(); });
    placeOnPointerScreen(QSize(580, 720), 0.95, 0.9);
}

AiServiceDialog::~AiServiceDialog() = default;

QString AiServiceDialog::presetKey() const
{
    return m_w.picker->presetKey();
}

QWidget* AiServiceDialog::makeBlock(const QString& caption, QLabel** captionOut, QLabel** sideNote,
                                    QVBoxLayout** body)
{
    auto* block = new QWidget;
    auto* col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* cap = new QLabel(caption, block);
    cap->setObjectName(QStringLiteral("AiFieldLabel"));
    cap->setWordWrap(true);
    cap->setTextFormat(Qt::RichText);
    head->addWidget(cap);
    head->addStretch(1);
    if (sideNote) {
        auto* note = new QLabel(block);
        note->setObjectName(QStringLiteral("AiFieldHint"));
        head->addWidget(note);
        *sideNote = note;
    }
    col->addLayout(head);
    if (captionOut)
        *captionOut = cap;
    *body = col;
    return block;
}

void AiServiceDialog::buildUi()
{
    QVBoxLayout* root = rootLayout();
    m_titleBar = addTitleBar(m_creating ? tr("新建模型服务") : tr("编辑模型服务"));
    if (!m_creating)
        m_titleBar->setSubtitle(aiShownName(m_profile));

    const ui::ScrollBody scroll = addDialogBody(root, 16);
    QWidget* body = scroll.body;
    QVBoxLayout* bodyLayout = scroll.column;

    QVBoxLayout* col = nullptr;

    // 1. Name
    bodyLayout->addWidget(makeBlock(tr("名称"), nullptr, nullptr, &col));
    m_w.name = new QLineEdit(body);
    m_w.name->setAccessibleName(tr("名称"));
    col->addWidget(m_w.name);
    col->addWidget(makeLabel(tr("只给你自己区分用，不会发给服务端。"), body));

    // 2. Provider
    bodyLayout->addWidget(makeBlock(tr("服务商 <span style=\"color:%1\">*</span>").arg(ui::hex(ui::c(ui::Role::Danger))),
                                    nullptr, nullptr, &col));
    m_w.picker = new ProviderPicker(body);
    col->addWidget(m_w.picker);
    m_presetHint = makeLabel(QString(), body);
    col->addWidget(m_presetHint);
    m_facts = makeLabel(QString(), body);
    m_facts->setTextFormat(Qt::RichText);
    m_facts->setOpenExternalLinks(true);
    col->addWidget(m_facts);
    // A required setting of the preset that this dialog has no field for.
    m_w.extraNote = new QLabel(body);
    m_w.extraNote->setObjectName(QStringLiteral("AiFieldWarn"));
    m_w.extraNote->setWordWrap(true);
    m_w.extraNote->hide();
    col->addWidget(m_w.extraNote);

    // 3. Base URL
    m_baseBlock = makeBlock(tr("接口地址"), &m_w.baseCaption, nullptr, &col);
    bodyLayout->addWidget(m_baseBlock);
    m_w.base = new QLineEdit(body);
    m_w.base->setObjectName(QStringLiteral("AiMono"));
    m_w.base->setAccessibleName(tr("接口地址"));
    col->addWidget(m_w.base);
    m_w.baseNeed = makeLabel(tr("这个服务商没有预置地址，填好后才能获取、测试和创建。"), body);
    m_w.baseNeed->hide();
    col->addWidget(m_w.baseNeed);
    m_w.baseError = new QLabel(body);
    m_w.baseError->setObjectName(QStringLiteral("AiFieldError"));
    m_w.baseError->setWordWrap(true);
    m_w.baseError->hide();
    col->addWidget(m_w.baseError);
    m_w.fix = new FieldFix(body);
    col->addWidget(m_w.fix);
    m_baseHint = makeLabel(QString(), body);
    col->addWidget(m_baseHint);

    // 4. Key
    bodyLayout->addWidget(makeBlock(tr("API 密钥"), nullptr, &m_w.keyNote, &col));
    m_w.key = new QLineEdit(body);
    m_w.key->setObjectName(QStringLiteral("AiMono"));
    m_w.key->setEchoMode(QLineEdit::Password);
    m_w.key->setAccessibleName(tr("API 密钥"));
    m_keyToggle = m_w.key->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_keyToggle->setToolTip(tr("显示 / 隐藏"));
    m_keyToggle->setProperty("iconKind", int(IconFactory::Kind::Eye));
    col->addWidget(m_w.key);
    m_w.keyError = new QLabel(body);
    m_w.keyError->setObjectName(QStringLiteral("AiFieldError"));
    m_w.keyError->setWordWrap(true);
    m_w.keyError->setTextFormat(Qt::RichText);
    m_w.keyError->setOpenExternalLinks(true);
    m_w.keyError->hide();
    col->addWidget(m_w.keyError);

    // 5. Model
    bodyLayout->addWidget(makeBlock(tr("模型"), nullptr, nullptr, &col));
    auto* modelRow = new QHBoxLayout;
    modelRow->setSpacing(6);
    m_w.model = new QComboBox(body);
    m_w.model->setEditable(true);
    m_w.model->setInsertPolicy(QComboBox::NoInsert);
    m_w.model->setAccessibleName(tr("模型"));
    m_w.model->lineEdit()->setPlaceholderText(tr("选一个，或直接输入"));
    modelRow->addWidget(m_w.model, 1);
    m_w.fetch = new ui::Button(tr("获取"), ui::Button::Variant::Default, body);
    m_w.fetch->setLeadingIcon(IconFactory::Kind::Refresh);
    m_w.fetch->setToolTip(tr("零成本：只查模型清单，不产生费用"));
    modelRow->addWidget(m_w.fetch);
    m_w.revert = new ui::Button(tr("还原"), ui::Button::Variant::Ghost, body);
    m_w.revert->setLeadingIcon(IconFactory::Kind::Undo);
    m_w.revert->setToolTip(tr("换回预置的建议清单"));
    m_w.revert->hide();
    modelRow->addWidget(m_w.revert);
    col->addLayout(modelRow);
    m_w.status = new QLabel(body);
    m_w.status->setObjectName(QStringLiteral("AiFieldOk"));
    m_w.status->setWordWrap(true);
    m_w.status->hide();
    col->addWidget(m_w.status);

    // 6. Limits
    QLabel* limitsNote = nullptr;
    bodyLayout->addWidget(makeBlock(tr("限额"), nullptr, &limitsNote, &col));
    limitsNote->setText(tr("用于裁剪历史、给 max_tokens 封顶"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    m_tokenValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9,]{0,13}$")), this);
    buildLimitColumn(grid, 0, tr("上下文窗口（token）"));
    buildLimitColumn(grid, 1, tr("单次输出上限（token）"));
    col->addLayout(grid);
    bodyLayout->addStretch(1);

    // Result area
    m_w.resultArea = new QFrame(this);
    m_w.resultArea->setObjectName(QStringLiteral("AiResultArea"));
    m_resultLayout = new QVBoxLayout(m_w.resultArea);
    m_resultLayout->setContentsMargins(20, 12, 20, 12);
    m_w.resultArea->hide();
    root->addWidget(m_w.resultArea);

    // Foot
    auto* foot = new QFrame(this);
    foot->setObjectName(QStringLiteral("AiDialogFoot"));
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(20, 12, 20, 12);
    footRow->setSpacing(8);
    m_w.test = new ui::Button(tr("测试连接"), ui::Button::Variant::Default, foot);
    m_w.test->setLeadingIcon(IconFactory::Kind::Zap);
    footRow->addWidget(m_w.test);
    auto* testNote = new QLabel(tr("真发一句对话，约几十 token"), foot);
    testNote->setObjectName(QStringLiteral("AiFieldHint"));
    footRow->addWidget(testNote);
    footRow->addStretch(1);
    auto* cancel = new ui::Button(tr("取消"), ui::Button::Variant::Default, foot);
    footRow->addWidget(cancel);
    m_w.save = new ui::Button(m_creating ? tr("创建") : tr("保存"), ui::Button::Variant::Primary, foot);
    footRow->addWidget(m_w.save);
    root->addWidget(foot);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_w.save, &QPushButton::clicked, this, &AiServiceDialog::onSave);
    connect(m_w.test, &QPushButton::clicked, this, &AiServiceDialog::onTest);
    connect(m_w.fetch, &QPushButton::clicked, this, &AiServiceDialog::onFetch);
    connect(m_w.revert, &QPushButton::clicked, this, &AiServiceDialog::revertModelChoices);
    connect(m_w.picker, &ProviderPicker::presetChosen, this, &AiServiceDialog::onPresetChosen);
    connect(m_w.base, &QLineEdit::textEdited, this, [this] {
        dropRunningCheck();
        clearOutcome();
    });
    connect(m_w.key, &QLineEdit::textEdited, this, [this] {
        dropRunningCheck();
        clearOutcome();
    });
    connect(m_w.model, &QComboBox::currentTextChanged, this, [this] {
        clearOutcome();
        refreshLimits();
    });
    connect(m_keyToggle, &QAction::triggered, this, &AiServiceDialog::toggleKeyEcho);
}

void AiServiceDialog::loadFrom(const AiProfile& profile)
{
    m_w.name->setText(profile.name.isEmpty() ? QString() : aiShownName(profile));
    const QString key = (!profile.preset.isEmpty() || m_creating) ? profile.preset : aiprofile::kCustomPresetKey;
    m_w.picker->setPresetKey(key);
    m_w.base->setText(profile.endpoint);
    m_w.key->clear();
    m_w.key->setPlaceholderText(QString());
    QList<QString> suggested;
    if (const aiprofile::Preset* p = spec().presetByKey(presetKey())) {
        for (const aiprofile::ModelOption& m : p->models)
            suggested << m.value;
    }
    refreshModelChoices(suggested, false);
    {
        const QSignalBlocker block(m_w.model);
        m_w.model->setEditText(!profile.model.isEmpty() ? profile.model : effectiveModelFor(profile.preset, QString()));
    }
    if (profile.userContextWindow)
        m_w.limitField[0]->setText(QString::number(*profile.userContextWindow));
    if (profile.userMaxOutput)
        m_w.limitField[1]->setText(QString::number(*profile.userMaxOutput));
    if (profile.endpointContextWindow || profile.endpointMaxOutput) {
        m_modelLimits.insert(effectiveModelFor(profile.preset, profile.model),
                             aiprofile::TokenLimits::make(profile.endpointContextWindow, profile.endpointMaxOutput,
                                                          aiprofile::LimitSource::Endpoint));
    }
    refreshPresetMeta();
    refreshLimits();
    clearOutcome();
}

void AiServiceDialog::onPresetChosen(const QString& key)
{
    dropRunningCheck();
    const aiprofile::Preset* p = spec().presetByKey(key);
    const aiprofile::Preset* q = spec().presetByKey(m_profile.preset);
    if (p) {
        const QString name = m_w.name->text().trimmed();
        if (name.isEmpty() || (q && (name == q->label || name == aiprofile::shownText(q->label))))
            m_w.name->setText(aiprofile::shownText(p->label));
    }
    m_w.base->setText(p && p->baseUrl ? *p->baseUrl : QString());
    m_modelLimits.clear();
    QList<QString> suggested;
    if (p) {
        for (const aiprofile::ModelOption& m : p->models)
            suggested << m.value;
    }
    refreshModelChoices(suggested, false);
    {
        const QSignalBlocker block(m_w.model);
        m_w.model->setEditText(effectiveModelFor(key, QString()));
    }
    refreshPresetMeta();
    refreshLimits();
    clearOutcome();
    if (!m_w.baseNeed->isHidden())
        m_w.base->setFocus();
}

void AiServiceDialog::refreshPresetMeta()
{
    const QString key = presetKey();
    const aiprofile::Preset* p = spec().presetByKey(key);

    m_presetHint->setText(p ? aiprofile::shownText(p->hint) : QString());
    m_presetHint->setVisible(p && !p->hint.isEmpty());

    QStringList facts;
    if (p) {
        if (p->isLocal)
            facts << tr("本地服务：先在本机把它跑起来，再回来点「获取」");
        else if (p->applyUrl)
            facts << QStringLiteral("<a href=\"%1\">%2</a>").arg(p->applyUrl->toHtmlEscaped(), tr("去申请密钥"));
        if (p->verifiedAt)
            facts << tr("✓ %1 实测调通").arg(p->verifiedAt->toHtmlEscaped());
        else
            facts << tr("未核实（照官方文档抄录）");
    }
    m_facts->setText(facts.isEmpty() ? QString()
                                     : QStringLiteral("<span>%1</span>").arg(facts.join(QStringLiteral(" &nbsp;·&nbsp; "))));
    m_facts->setVisible(!facts.isEmpty());

    m_baseBlock->setVisible(!presetHidesBase());

    const std::optional<QString> e = aiprofile::presetEndpoint(key, spec());
    if (p && !e)
        m_w.baseCaption->setText(tr("接口地址 <span style=\"color:%1\">*</span>").arg(ui::hex(ui::c(ui::Role::Danger))));
    else
        m_w.baseCaption->setText(tr("接口地址"));

    if (!p)
        m_w.base->setPlaceholderText(tr("选好服务商后自动填入"));
    else if (!e)
        m_w.base->setPlaceholderText(QStringLiteral("https://gateway.example.com/v1"));
    else
        m_w.base->setPlaceholderText(*e);

    if (p) {
        m_baseHint->setText(p->protocol == aiprofile::Protocol::Anthropic
                                ? tr("Anthropic 协议：只填到主机名也行，会按约定补 /v1；末尾加 # 表示别补。")
                                : tr("照服务商文档填，写什么就用什么（OpenAI 兼容不替你补 /v1）。误粘了完整的 /chat/completions 会自动剥掉。"));
    }
    m_baseHint->setVisible(p != nullptr);

    if (!m_creating && key == m_profile.preset && !m_storedKey.isEmpty()) {
        m_w.keyNote->setText(tr("留空 = 保留原密钥"));
        m_w.key->setPlaceholderText(tr("已保存（%1）").arg(maskKey(m_storedKey)));
    } else {
        m_w.keyNote->clear();
        if (p && p->isLocal)
            m_w.key->setPlaceholderText(tr("可留空（本地服务常不校验）"));
        else if (p && p->protocol == aiprofile::Protocol::Anthropic)
            m_w.key->setPlaceholderText(QStringLiteral("sk-ant-…"));
        else
            m_w.key->setPlaceholderText(QStringLiteral("sk-…"));
    }
}

bool AiServiceDialog::presetHidesBase() const
{
    const QString key = presetKey();
    const aiprofile::Preset* p = spec().presetByKey(key);
    if (!p || p->baseUrl)
        return false;
    const std::optional<QString> e = aiprofile::presetEndpoint(key, spec());
    if (!e)
        return false;
    const QString field = m_w.base->text().trimmed();
    return field.isEmpty() || field == *e;
}

bool AiServiceDialog::baseRowVisible() const
{
    return !m_baseBlock->isHidden();
}

bool AiServiceDialog::baseNeedVisible() const
{
    return !m_w.baseNeed->isHidden();
}

AiProfile AiServiceDialog::draft() const
{
    AiProfile d = m_profile;
    const QString key = presetKey();
    const aiprofile::Preset* p = spec().presetByKey(key);
    d.preset = key;
    d.provider = p ? aiProviderForPreset(*p) : QStringLiteral("custom");
    d.name = m_w.name->text().trimmed();
    // A name left at the preset's label is stored as the table's text, so it
    // follows the interface language.
    if (p && (d.name.isEmpty() || d.name == aiprofile::shownText(p->label)))
        d.name = p->label;
    d.endpoint = presetHidesBase() ? QString() : m_w.base->text().trimmed();
    d.model = m_w.model->currentText().trimmed();
    d.userContextWindow = parseTokens(m_w.limitField[0]->text());
    d.userMaxOutput = parseTokens(m_w.limitField[1]->text());
    const auto it = m_modelLimits.constFind(effectiveModelFor(key, d.model));
    if (it != m_modelLimits.constEnd()) {
        d.endpointContextWindow = it->contextWindow;
        d.endpointMaxOutput = it->maxOutput;
    } else {
        d.endpointContextWindow.reset();
        d.endpointMaxOutput.reset();
    }
    return d;
}

std::optional<QString> AiServiceDialog::newKey() const
{
    const QString typed = m_w.key->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    if (!m_creating && presetKey() == m_profile.preset)
        return std::nullopt;
    return QString();
}

QString AiServiceDialog::effectiveKey() const
{
    const QString typed = m_w.key->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    if (!m_creating && presetKey() == m_profile.preset)
        return m_storedKey;
    return QString();
}

void AiServiceDialog::updateGates()
{
    const QString key = presetKey();
    const bool noPreset = key.isEmpty();
    const bool missingExtra = !noPreset && aiprofile::checkRequiredFields(key, {}, spec()).has_value();
    const bool needsBase = !noPreset && !presetHidesBase() && m_w.base->text().trimmed().isEmpty()
                           && !aiprofile::presetEndpoint(key, spec());
    m_w.baseNeed->setVisible(needsBase);
    const bool blocked = noPreset || missingExtra || needsBase;
    const bool busy = m_fetchRunning || m_testRunning;
    m_w.fetch->setEnabled(!busy && !blocked);
    m_w.test->setEnabled(!busy && !blocked);
    m_w.save->setEnabled(!blocked);

    // A required setting this dialog cannot take says so, with its label,
    // instead of leaving the buttons dead without a word.
    const QString extraReason = missingExtraReason(key, spec());
    m_w.extraNote->setText(extraReason);
    m_w.extraNote->setVisible(!extraReason.isEmpty());

    QString reason;
    if (noPreset)
        reason = tr("先选服务商");
    else if (needsBase)
        reason = tr("先填接口地址");
    else if (missingExtra)
        reason = extraReason;
    m_w.test->setToolTip(reason);
    m_w.save->setToolTip(reason);
    m_w.fetch->setToolTip(reason.isEmpty() ? tr("零成本：只查模型清单，不产生费用") : reason);
}

void AiServiceDialog::clearOutcome()
{
    m_w.fix->clear();
    m_w.baseError->hide();
    setFieldError(m_w.base, false);
    setFieldError(m_w.key, false);
    m_w.keyError->hide();
    m_w.status->hide();
    m_w.resultArea->hide();
    updateGates();
}

void AiServiceDialog::dropRunningCheck()
{
    if (!m_fetchRunning && !m_testRunning)
        return;
    m_tester->cancel();
    setBusy(false, false);
}

void AiServiceDialog::toggleKeyEcho()
{
    if (m_w.key->echoMode() == QLineEdit::Password) {
        m_w.key->setEchoMode(QLineEdit::Normal);
        m_keyToggle->setProperty("iconKind", int(IconFactory::Kind::EyeOff));
    } else {
        m_w.key->setEchoMode(QLineEdit::Password);
        m_keyToggle->setProperty("iconKind", int(IconFactory::Kind::Eye));
    }
    applyTheme();
}

void AiServiceDialog::applyTheme()
{
    setStyleSheet(dialogQss(objectName()) + QStringLiteral("QWidget#AiDialogBody { background: transparent; }"));
    const auto kind = IconFactory::Kind(m_keyToggle->property("iconKind").toInt());
    m_keyToggle->setIcon(IconFactory::make(kind, ui::c(ui::Role::TextSecondary), 16));
}

void AiServiceDialog::onSave()
{
    m_tester->cancel();
    m_fetchRunning = false;
    m_testRunning = false;
    accept();
}

}  // namespace tessary::aiaccess

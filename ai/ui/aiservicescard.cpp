// The services card: layout, rows, making current, creating, editing,
// importing and the reload rules. Row tests, sharing and removal are in
// aiservicescard_actions.cpp.
#include "ai/ui/aiservicescard.h"

#include "ai/ui/aiaccess.h"
#include "ai/ui/aiimportdialog.h"
#include "ai/ui/aiservicedialog.h"
#include "core/configmanager.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/empty.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/plaintext.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUuid>
#include <QVBoxLayout>

namespace tessary::aiaccess {

namespace {

// Draws the stored service profiles as rows and carries out creating, editing, importing and
// switching them. The settings store holds the profiles and their keys; the card itself keeps test
// state, in m_testing and m_results, both keyed by profile id. Methods that change the store write
// with m_suppressReload set, clear the flag and then call rebuild once, while changes made
// elsewhere reach rebuild through aiProfilesChanged. rebuild throws the rows away and builds them
// anew, so nothing may hold on to a row widget; the handlers capture the id instead.
constexpr int kNameWidth = 420;

QLabel* label(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // The format is set before the text so that names, addresses and models coming from a profile
    // are shown literally and not read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(objectName);
    return l;
}

ui::Button* iconButton(IconFactory::Kind kind, const QString& tip, const QString& action, QWidget* parent)
{
    auto* b = new ui::Button(QString(), ui::Button::Variant::Ghost, parent);
    b->setSizeVariant(ui::Button::SizeVariant::Small);
    b->setLeadingIcon(kind);
    b->setFixedSize(26, 26);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    // triggerRowActionForTesting finds a button by this property, as an icon-only button has no
    // text to search for.
    b->setProperty("aiRowAction", action);
    return b;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

AiServicesCard::AiServicesCard(QWidget* parent) : ui::Card(parent)
{
    setPadding(Padding::Flush);
    auto* head = new QWidget(this);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 16, 16, 12);
    headRow->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(tr("模型服务"), head);
    title->setObjectName(QStringLiteral("TvCardTitle"));
    texts->addWidget(title);
    m_subtitle = new QLabel(head);
    m_subtitle->setObjectName(QStringLiteral("TvCardSub"));
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_subtitle);
    headRow->addLayout(texts, 1);
    auto* importHead = new ui::Button(tr("粘贴导入"), ui::Button::Variant::Default, head);
    importHead->setSizeVariant(ui::Button::SizeVariant::Small);
    importHead->setLeadingIcon(IconFactory::Kind::Download);
    ui::setControlId(importHead, QStringLiteral("ai-import-services"));
    importHead->setAccessibleDescription(tr("粘贴别处复制来的服务配置，一次导入"));
    connect(importHead, &QPushButton::clicked, this, &AiServicesCard::openImporter);
    headRow->addWidget(importHead, 0, Qt::AlignTop);
    auto* create = new ui::Button(tr("新建模型服务"), ui::Button::Variant::Primary, head);
    create->setSizeVariant(ui::Button::SizeVariant::Small);
    create->setLeadingIcon(IconFactory::Kind::Plus);
    ui::setControlId(create, QStringLiteral("ai-new-service"));
    connect(create, &QPushButton::clicked, this, &AiServicesCard::openCreator);
    headRow->addWidget(create, 0, Qt::AlignTop);
    body()->addWidget(head);

    m_list = new QWidget(this);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    body()->addWidget(m_list);

    m_empty = new ui::Empty(this);
    m_empty->setIcon(IconFactory::Kind::Bot);
    m_empty->setTitle(tr("还没有模型服务"));
    m_empty->setText(tr("新建一个，或粘贴别的软件分享的 ai.profile 配置。AI 对话、识字、翻译都用「当前」那一条。"));
    auto* emptyCreate = new ui::Button(tr("新建模型服务"), ui::Button::Variant::Primary);
    emptyCreate->setLeadingIcon(IconFactory::Kind::Plus);
    connect(emptyCreate, &QPushButton::clicked, this, &AiServicesCard::openCreator);
    m_empty->addAction(emptyCreate);
    auto* importEmpty = new ui::Button(tr("粘贴导入"), ui::Button::Variant::Default);
    importEmpty->setLeadingIcon(IconFactory::Kind::Download);
    connect(importEmpty, &QPushButton::clicked, this, &AiServicesCard::openImporter);
    m_empty->addAction(importEmpty);
    body()->addWidget(m_empty);

    // Held as a replaceable function so a check can answer without opening a modal box. Only Yes
    // gives true, and remove stops at anything else.
    m_confirmRemove = [this](const QString& name) {
        return TessaryMessageBox::confirm(this, tr("删除模型服务"),
                                          tr("删除「%1」？它的密钥会一并从本机删除，无法恢复。").arg(name), tr("删除"),
                                          tr("取消"), TessaryMessageBox::Format::PlainText)
               == TessaryMessageBox::Result::Yes;
    };

    m_confirmShareKey = [this](const QString& name) {
        const QString withKeyText = tr("连同密钥复制");
        const QString withoutKeyText = tr("不含密钥复制");
        TessaryMessageBox box(this, TessaryMessageBox::Warning, tr("分享模型服务"),
                              tr("「%1」存有密钥。要把密钥一起复制吗？\n\n"
                                 "拿到含密钥文字的人都能直接用这个服务、花你的额度；剪贴板管理器和聊天记录也可能留住它。"
                                 "含密钥的文字 60 秒后从剪贴板清除。")
                                  .arg(name),
                              withKeyText, withoutKeyText, TessaryMessageBox::Format::PlainText);
        // The keyless copy is the default: Enter, Esc and closing the box all
        // leave the key out, and it wears the primary look.
        QPushButton* withKey = nullptr;
        QPushButton* withoutKey = nullptr;
        // The box makes its own buttons, so they are told apart by their captions, compared with
        // the same strings that were passed in.
        for (QPushButton* button : box.findChildren<QPushButton*>()) {
            if (button->text() == withKeyText)
                withKey = button;
            else if (button->text() == withoutKeyText)
                withoutKey = button;
        }
        if (withKey && withoutKey) {
            withKey->setDefault(false);
            withKey->setObjectName(QString());
            withoutKey->setObjectName(QStringLiteral("PrimaryBtn"));
            withoutKey->setDefault(true);
            withoutKey->setFocus();
            for (QPushButton* button : {withKey, withoutKey}) {
                // A style sheet rule by object name is matched when a widget is polished, so the
                // renamed buttons need a second polish to change their look.
                button->style()->unpolish(button);
                button->style()->polish(button);
            }
        }
        return box.exec() == QDialog::Accepted;
    };

    // The flag is read at the moment the signal arrives. While a method of this card is part way
    // through several writes the signal is ignored, and that method rebuilds by itself at the end.
    connect(&ConfigManager::instance(), &ConfigManager::aiProfilesChanged, this, [this] {
        if (!m_suppressReload)
            rebuild();
    });
    ui::subscribeTheme(this, [this] { applyTheme(); });
    applyTheme();
    refreshSubtitle();
    rebuild();
}

void AiServicesCard::refreshSubtitle()
{
    // Say where the keys really are: under the desktop keyring, or only under
    // the machine-bound fallback key while the keyring does not answer.
    if (ConfigManager::instance().secretsSealedByKeyring())
        m_subtitle->setText(tr("密钥用系统凭据加密单独存放，不进 config.ini · 增删改即时生效，不受底部「应用」影响"));
    else
        m_subtitle->setText(tr("桌面密钥环没有应答，密钥暂用本机绑定的备用密钥加密单独存放，不进 config.ini · 增删改即时生效，不受底部「应用」影响"));
}

QString AiServicesCard::subtitleForTesting() const
{
    return m_subtitle->text();
}

// Works from a fresh copy of the store, so it can be repeated as often as needed. It drops the old
// rows, forgets results of deleted profiles, adds one row per profile in stored order and then
// picks the list or the empty state.
void AiServicesCard::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A click in the row may be what led here, so the button that sent it has to outlive
            // this call. deleteLater defers the deletion to the event loop, and hide takes the old
            // row off the screen until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const ConfigManager& config = ConfigManager::instance();
    const QList<AiProfile> profiles = config.aiProfiles();
    const QString activeId = config.activeAiProfileId();
    QSet<QString> ids;
    for (const AiProfile& p : profiles)
        ids.insert(p.id);
    // Removes verdicts whose profile is gone, including one that came in after the profile was
    // deleted during its test. erase returns the next entry, so the iterator is advanced only in
    // the other branch.
    for (auto it = m_results.begin(); it != m_results.end();) {
        if (!ids.contains(it.key()))
            it = m_results.erase(it);
        else
            ++it;
    }
    for (const AiProfile& p : profiles)
        m_rows->addWidget(buildRow(p, p.id == activeId));
    m_list->setVisible(!profiles.isEmpty());
    m_empty->setVisible(profiles.isEmpty());
    refreshSubtitle();
}

// Returns a row parented to m_list, with its state fixed at build time: a change of current
// profile, test state or limits shows only after another rebuild. The handlers capture the id by
// value because the profile belongs to a list that is local to rebuild.
QWidget* AiServicesCard::buildRow(const AiProfile& profile, bool current)
{
    const QString id = profile.id;
    auto* row = new QFrame(m_list);
    row->setObjectName(QStringLiteral("AiRow"));
    row->setProperty("aiProfileId", id);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 12, 12, 12);
    rowLayout->setSpacing(10);

    auto* info = new QWidget(row);
    auto* infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(0, 0, 0, 0);
    infoCol->setSpacing(3);

    auto* headLine = new QHBoxLayout;
    headLine->setSpacing(6);
    auto* name = label(QString(), QStringLiteral("AiRowName"), info);
    const QString shown = aiShownName(profile);
    // The label is created empty first because its own font does the measuring. A name wider than
    // kNameWidth pixels is cut with an ellipsis, and only then is the full name put in the
    // tooltip.
    const QString elided = name->fontMetrics().elidedText(shown, Qt::ElideRight, kNameWidth);
    name->setText(elided);
    if (elided != shown)
        name->setToolTip(ui::plainToolTip(shown));
    headLine->addWidget(name);
    headLine->addWidget(new ui::Badge(protocolText(profile.provider), protocolTone(profile.provider), info));
    if (current)
        headLine->addWidget(new ui::Badge(tr("当前"), ui::Tone::Success, info));
    headLine->addStretch(1);
    infoCol->addLayout(headLine);

    const QString base = aiEffectiveBaseUrl(profile);
    // Both values go in with one arg call, so a percent sign and digit inside a model name is not
    // taken for the second placeholder.
    auto* address = label(QStringLiteral("%1  ·  %2").arg(effectiveModelFor(profile.preset, profile.model),
                                                         base.isEmpty() ? tr("（未填接口地址）") : base),
                          QStringLiteral("AiRowMono"), info);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoCol->addWidget(address);

    auto* limitsLine = new QWidget(info);
    auto* limits = new QHBoxLayout(limitsLine);
    limits->setContentsMargins(0, 0, 0, 0);
    limits->setSpacing(4);
    const aiprofile::TokenLimits eff = aiEffectiveLimits(profile);
    const auto sources = aiLimitSources(profile);
    auto badge = [limitsLine](std::optional<aiprofile::LimitSource> s) {
        return new ui::Badge(limitSourceText(s), limitSourceTone(s), limitsLine);
    };
    if (!eff.contextWindow && !eff.maxOutput) {
        limits->addWidget(badge(std::nullopt));
        // Long in English: it wraps rather than widening a narrow page.
        QLabel* caption = label(QObject::tr("限额 · 服务端报超长时才裁剪历史"), QStringLiteral("AiRowCaption"), limitsLine);
        caption->setWordWrap(true);
        limits->addWidget(caption, 1);
    } else {
        const QString a = QObject::tr("窗口 %1").arg(eff.contextWindow ? shortTokens(*eff.contextWindow) : QStringLiteral("?"));
        const QString b = QObject::tr("输出 %1").arg(eff.maxOutput ? shortTokens(*eff.maxOutput) : QStringLiteral("?"));
        // Two badges are needed only if both limits are known and differ in origin. A typed window
        // with a preset output gets a badge for each; two preset limits share one; a known output
        // alone takes the badge of the output's source.
        if (eff.contextWindow && eff.maxOutput && sources.first != sources.second) {
            limits->addWidget(badge(sources.first));
            limits->addWidget(label(a, QStringLiteral("AiRowCaption"), limitsLine));
            limits->addSpacing(6);
            limits->addWidget(badge(sources.second));
            limits->addWidget(label(b, QStringLiteral("AiRowCaption"), limitsLine));
        } else {
            limits->addWidget(badge(eff.contextWindow ? sources.first : sources.second));
            limits->addWidget(label(a + QStringLiteral(" · ") + b, QStringLiteral("AiRowCaption"), limitsLine));
        }
    }
    limits->addStretch(1);
    infoCol->addWidget(limitsLine);
    rowLayout->addWidget(info, 1);

    // A running test goes before any stored verdict, so an id must leave m_testing before its
    // result can be seen.
    if (m_testing.contains(id)) {
        rowLayout->addWidget(label(tr("测试中…"), QStringLiteral("AiRowPending"), row));
    } else if (m_results.contains(id)) {
        const RowResult& r = m_results.value(id);
        auto* status = new QLabel(row);
        status->setObjectName(r.succeeded ? QStringLiteral("AiRowOk") : QStringLiteral("AiRowFail"));
        // The format is rich text for the sake of the link, so the summary is escaped before it is
        // put in.
        status->setTextFormat(Qt::RichText);
        status->setWordWrap(false);
        if (r.offerEdit) {
            status->setText(QStringLiteral("%1 · <a href=\"edit\">%2</a>").arg(r.summary.toHtmlEscaped(), tr("去修改")));
            status->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            connect(status, &QLabel::linkActivated, this, [this, id] { openEditor(id); });
        } else {
            status->setText(r.summary.toHtmlEscaped());
        }
        rowLayout->addWidget(status);
    }

    if (!current) {
        auto* make = new ui::Button(tr("设为当前"), ui::Button::Variant::Default, row);
        make->setSizeVariant(ui::Button::SizeVariant::Small);
        make->setProperty("aiRowAction", QStringLiteral("current"));
        connect(make, &QPushButton::clicked, this, [this, id] { setCurrent(id); });
        rowLayout->addWidget(make);
    }
    auto* test = iconButton(IconFactory::Kind::Plug, tr("测试连接（真发一句对话）"), QStringLiteral("test"), row);
    test->setEnabled(!m_testing.contains(id));
    connect(test, &QPushButton::clicked, this, [this, id] { runTest(id); });
    rowLayout->addWidget(test);
    auto* shareButton = iconButton(IconFactory::Kind::Upload, tr("分享（复制 ai.profile，密钥默认不带）"), QStringLiteral("share"), row);
    connect(shareButton, &QPushButton::clicked, this, [this, id] { share(id); });
    rowLayout->addWidget(shareButton);
    auto* edit = iconButton(IconFactory::Kind::Pencil, tr("编辑"), QStringLiteral("edit"), row);
    connect(edit, &QPushButton::clicked, this, [this, id] { openEditor(id); });
    rowLayout->addWidget(edit);
    auto* del = iconButton(IconFactory::Kind::Trash, tr("删除"), QStringLiteral("delete"), row);
    connect(del, &QPushButton::clicked, this, [this, id] { remove(id); });
    rowLayout->addWidget(del);
    return row;
}

// The flag keeps the store's change signal from rebuilding as well, which leaves the one rebuild
// below.
void AiServicesCard::setCurrent(const QString& id)
{
    m_suppressReload = true;
    ConfigManager::instance().setActiveAiProfileId(id);
    m_suppressReload = false;
    rebuild();
}

// Returns the name as it is when free, otherwise the first free numbered form. With "A" and "A
// (2)" taken, "A" gives "A (3)". The comparison is exact, so names that differ in case count as
// different. The search ends because the list is finite.
QString AiServicesCard::uniqueName(const QString& name, const QList<AiProfile>& profiles)
{
    auto taken = [&profiles](const QString& n) {
        for (const AiProfile& p : profiles) {
            if (p.name == n)
                return true;
        }
        return false;
    };
    if (!taken(name))
        return name;
    for (int i = 2;; ++i) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(i);
        if (!taken(candidate))
            return candidate;
    }
}

void AiServicesCard::openCreator()
{
    AiProfile blank;
    // The id is fixed before the dialog opens and put back afterwards, so profile and key are
    // stored under the same one whatever the dialog returns.
    blank.id = newId();
    AiServiceDialog dialog(blank, QString(), true, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ConfigManager& config = ConfigManager::instance();
    AiProfile profile = dialog.profile();
    profile.id = blank.id;
    // Read after the dialog has closed, so that profiles added meanwhile are kept by the write and
    // counted in the name check.
    QList<AiProfile> profiles = config.aiProfiles();
    profile.name = uniqueName(profile.name, profiles);
    profiles.append(profile);
    m_suppressReload = true;
    config.setAiProfiles(profiles);
    config.setAiProfileKey(profile.id, dialog.newKey().value_or(QString()));
    // The very first profile becomes current at once; later ones leave the choice alone.
    if (profiles.size() == 1)
        config.setActiveAiProfileId(profile.id);
    m_suppressReload = false;
    rebuild();
    Q_EMIT notice(1, tr("✓ 已添加「%1」").arg(aiShownName(profile)));
}

void AiServicesCard::openEditor(const QString& id)
{
    ConfigManager& config = ConfigManager::instance();
    QList<AiProfile> profiles = config.aiProfiles();
    const int index = config.indexOfProfile(id);
    if (index < 0 || index >= profiles.size())
        return;
    const QString key = config.aiProfileKey(id);
    AiServiceDialog dialog(profiles.at(index), key, false, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list may have changed while the dialog was open.
    profiles = config.aiProfiles();
    const int now = config.indexOfProfile(id);
    if (now < 0 || now >= profiles.size())
        return;
    AiProfile edited = dialog.profile();
    // The id ties the profile to its key, its test state and the current mark, so an edit must not
    // alter it.
    edited.id = id;
    profiles[now] = edited;
    m_suppressReload = true;
    config.setAiProfiles(profiles);
    // An unset value means there is no new key to write, and the stored one stays.
    if (const std::optional<QString> k = dialog.newKey())
        config.setAiProfileKey(id, *k);
    m_suppressReload = false;
    // The old verdict was reached with the previous settings and says nothing about the new ones.
    m_results.remove(id);
    rebuild();
}

void AiServicesCard::openImporter()
{
    AiImportDialog dialog(window());
    if (dialog.exec() != QDialog::Accepted || dialog.items().isEmpty())
        return;
    const QList<AiProfileShare::ImportItem> items = dialog.items();
    ConfigManager& config = ConfigManager::instance();
    QList<AiProfile> profiles = config.aiProfiles();
    const bool wasEmpty = profiles.isEmpty();
    QList<QPair<QString, QString>> keys;
    for (const AiProfileShare::ImportItem& item : items) {
        AiProfile profile = item.profile;
        // Each item gets a fresh id, so importing the same text twice adds copies and does not
        // overwrite a stored profile.
        profile.id = newId();
        // Names taken by entries of this same import count too.
        profile.name = uniqueName(profile.name, profiles);
        profiles.append(profile);
        // Keys are collected under the new ids and written after the list, so the profiles have
        // been handed to the store by then.
        keys.append({profile.id, item.apiKey});
    }
    m_suppressReload = true;
    config.setAiProfiles(profiles);
    for (const auto& [id, key] : keys)
        config.setAiProfileKey(id, key);
    // Only an import into an empty store picks a current profile, the first item. keys has one
    // entry per item and items was checked to be non-empty, so first() is valid.
    if (wasEmpty)
        config.setActiveAiProfileId(keys.first().first);
    m_suppressReload = false;
    rebuild();
    if (items.size() == 1)
        Q_EMIT notice(1, tr("✓ 已导入「%1」").arg(items.first().profile.name));
    else
        Q_EMIT notice(1, tr("✓ 已导入 %1 条模型服务").arg(items.size()));
}

int AiServicesCard::rowCount() const
{
    return m_rows->count();
}

bool AiServicesCard::emptyStateVisible() const
{
    // isHidden asks about the explicit hide state, so the answer holds even while the card itself
    // is not on screen; isVisible would say no then.
    return !m_empty->isHidden();
}

QString AiServicesCard::rowTextForTesting(int row) const
{
    if (row < 0 || row >= m_rows->count())
        return {};
    QWidget* w = m_rows->itemAt(row)->widget();
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>()) {
        if (!l->isHidden() && !l->text().isEmpty())
            texts << l->text();
    }
    return texts.join(QLatin1Char('\n'));
}

// Goes through a real click, so the row's own handler runs. False means there is no such row or
// action, or its button is disabled or hidden, as for "test" while a test is running.
bool AiServicesCard::triggerRowActionForTesting(int row, const QString& action)
{
    if (row < 0 || row >= m_rows->count())
        return false;
    QWidget* w = m_rows->itemAt(row)->widget();
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->property("aiRowAction").toString() == action && !b->isHidden() && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

void AiServicesCard::applyTheme()
{
    // The sheet sits on the list and reaches its descendants, so rows made by a later rebuild are
    // styled without another call, and the row labels follow a theme change without a rebuild.
    // Placeholders are shared between rules: 4 is the secondary text colour and 5 the small font
    // size, so a new argument must not shift their numbers.
    m_list->setStyleSheet(
        QStringLiteral("QFrame#AiRow { border-top: 1px solid %1; background: transparent; }"
                       "QLabel#AiRowName { color: %2; font-size: %3px; background: transparent; }"
                       "QLabel#AiRowMono { color: %4; font-size: %5px; background: transparent; font-family: %6; }"
                       "QLabel#AiRowCaption, QLabel#AiRowPending { color: %4; font-size: %5px; background: transparent; }"
                       "QLabel#AiRowOk { color: %7; font-size: %5px; background: transparent; }"
                       "QLabel#AiRowFail { color: %8; font-size: %5px; background: transparent; }")
            .arg(ui::rgba(ui::c(ui::Role::BorderSubtle)), ui::hex(ui::c(ui::Role::TextPrimary)), QString::number(13),
                 ui::hex(ui::c(ui::Role::TextSecondary)), QString::number(11), QLatin1String(kMonoFonts),
                 ui::hex(ui::c(ui::Role::Success)), ui::hex(ui::c(ui::Role::Danger))));
}

}  // namespace tessary::aiaccess

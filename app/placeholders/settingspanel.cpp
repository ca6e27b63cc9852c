#include "app/placeholders/settingspanel.h"

#include "ai/ui/aiproxycard.h"
#include "ai/ui/aiservicescard.h"
#include "core/logging.h"
#include "ui/button.h"
#include "ui/empty.h"
#include "ui/toastnotification.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tessary {

namespace {

QWidget* buildAiTab(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("SettingsAiTab"));
    content->setStyleSheet(QStringLiteral("QWidget#SettingsAiTab { background: transparent; }"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(16);
    auto* card = new aiaccess::AiServicesCard(content);
    QObject::connect(card, &aiaccess::AiServicesCard::notice, card, [](int, const QString& text) {
        ToastNotification::notify(SettingsPanel::tr("Tessary · AI 设置"), text);
    });
    col->addWidget(card);
    // The proxy card saves with the page; this stand-in's page has only it.
    auto* proxy = new aiaccess::AiProxyCard(content);
    col->addWidget(proxy);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    auto* apply = new ui::Button(SettingsPanel::tr("应用"), ui::Button::Variant::Primary, content);
    QObject::connect(apply, &QPushButton::clicked, proxy, [proxy] {
        proxy->save();
        ToastNotification::notify(SettingsPanel::tr("Tessary · AI 设置"), SettingsPanel::tr("✓ 网络代理已保存"));
    });
    foot->addWidget(apply);
    col->addLayout(foot);
    col->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPanelStandIn"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages);

    auto* notYet = new ui::Empty(m_pages);
    notYet->setIcon(IconFactory::Kind::Settings);
    notYet->setTitle(tr("这一栏还没有做好"));
    notYet->setText(tr("目前只有「AI」这一栏可以设置：模型服务的新建、测试、编辑和切换。"));
    auto* toAi = new ui::Button(tr("打开 AI 设置"), ui::Button::Variant::Primary);
    connect(toAi, &QPushButton::clicked, this, [this] { showTab(TabAi); });
    notYet->addAction(toAi);
    m_pages->addWidget(notYet);
    m_pages->addWidget(buildAiTab(m_pages));
    m_pages->setCurrentIndex(m_tab == TabAi ? 1 : 0);
}

void SettingsPanel::showTab(int tab)
{
    if (tab < TabGeneral || tab > TabAbout)
        tab = TabGeneral;
    m_tab = tab;
    m_pages->setCurrentIndex(tab == TabAi ? 1 : 0);
    // Like the real page: opening the tab shows what is stored, not old edits.
    if (auto* proxy = findChild<aiaccess::AiProxyCard*>(); proxy && tab == TabAi)
        proxy->load();
    qCInfo(txUi) << "placeholder · SettingsPanel::showTab" << tab;
    // No subtitle of its own: an empty one keeps the hub's built-in text.
    Q_EMIT subtitleChanged(QString());
    Q_EMIT headWidgetChanged(nullptr);
}

}  // namespace tessary

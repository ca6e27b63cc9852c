#include "ui/hubpage.h"

#include "ui/floatingnotice.h"
#include "ui/palette.h"
#include "ui/wheelguard.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary::ui {

HubPage::HubPage(const Options& options, QWidget* parent) : QWidget(parent)
{
    setObjectName(options.rootName);
    setAttribute(Qt::WA_StyledBackground, true);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(options.scrollName);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_outer->addWidget(m_scroll, 1);

    m_content = new QWidget;
    m_content->setAttribute(Qt::WA_StyledBackground, true);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(options.margins);
    m_column->setSpacing(options.spacing);
    m_scroll->setWidget(m_content);
    guardWheel(this);

    if (options.notices)
        ensureNotice();
}

HubPage::~HubPage() = default;

void HubPage::setHeading(const QString& title, const QString& subtitle)
{
    if (!m_title) {
        m_title = new QLabel(m_content);
        m_title->setObjectName(QStringLiteral("HubPageTitle"));
        m_title->setTextFormat(Qt::PlainText);
        m_subtitle = new QLabel(m_content);
        m_subtitle->setObjectName(QStringLiteral("HubPageSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setWordWrap(true);
        m_column->insertWidget(0, m_title);
        m_column->insertWidget(1, m_subtitle);
    }
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void HubPage::setRestyle(std::function<void()> restyle)
{
    const bool first = !m_restyle;
    m_restyle = std::move(restyle);
    if (m_restyle)
        m_restyle();
    if (first)
        subscribeTheme(this, [this] {
            if (m_restyle)
                m_restyle();
        });
}

void HubPage::ensureNotice()
{
    if (m_notice)
        return;
    m_notice = new Banner(Banner::Kind::Info, this);
    m_floating = new FloatingNotice(m_notice, this, FloatingNotice::Edge::Bottom);
}

void HubPage::showNotice(Banner::Kind kind, const QString& text, int ms)
{
    ensureNotice();
    m_notice->setKind(kind);
    m_notice->setText(text);
    m_floating->showFor(ms);
}

}  // namespace tessary::ui

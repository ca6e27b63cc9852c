#include "ui/hubpage.h"

#include "ui/floatingnotice.h"
#include "ui/palette.h"
#include "ui/wheelguard.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary::ui {

HubPage::Options HubPage::Options::selfScrolling(const QString& rootName)
{
    Options options;
    options.rootName = rootName;
    options.margins = QMargins();
    options.spacing = 0;
    options.scrolls = false;
    options.window = true;
    return options;
}

QScrollArea* HubPage::makeScrollArea(const QString& name, QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    if (content) {
        content->setAttribute(Qt::WA_StyledBackground, true);
        area->setWidget(content);
    }
    return area;
}

HubPage::HubPage(const Options& options, QWidget* parent)
    : QWidget(parent, options.window ? Qt::Window | Qt::FramelessWindowHint : Qt::WindowFlags())
    , m_hideOnClose(options.window)
{
    setObjectName(options.rootName);
    setAttribute(Qt::WA_StyledBackground, true);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    if (options.scrolls) {
        m_content = new QWidget;
        m_column = new QVBoxLayout(m_content);
        m_column->setContentsMargins(options.margins);
        m_column->setSpacing(options.spacing);
        m_scroll = makeScrollArea(options.scrollName, m_content, this);
        m_outer->addWidget(m_scroll, 1);
    } else {
        m_content = this;
        m_column = m_outer;
        m_column->setContentsMargins(options.margins);
        m_column->setSpacing(options.spacing);
    }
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

void HubPage::closeEvent(QCloseEvent* event)
{
    if (!m_hideOnClose) {
        QWidget::closeEvent(event);
        return;
    }
    hide();
    event->ignore();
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

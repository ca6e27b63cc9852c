/*
 * Sets up a page's column, either inside a scroll area or directly on the page, and adds the
 * services around it. The constructor decides between the two from the options, and m_content and
 * m_column then point to the right place, so setHeading works the same in both. The notice banner
 * is made on first need, and the restyle function is stored and run through the theme
 * subscription.
 */
#include "ui/hubpage.h"

#include "ui/floatingnotice.h"
#include "ui/keyboardaccess.h"
#include "ui/palette.h"
#include "ui/scrollbody.h"
#include "ui/wheelguard.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary::ui {

HubPage::Options HubPage::Options::tabbed(const QString& rootName)
{
    Options options;
    options.rootName = rootName;
    options.margins = QMargins();
    options.spacing = 0;
    options.scrolls = false;
    return options;
}

HubPage::Options HubPage::Options::selfScrolling(const QString& rootName)
{
    // Starts from tabbed, so a change there reaches these pages too.
    Options options = tabbed(rootName);
    options.window = true;
    return options;
}

QScrollArea* HubPage::makeScrollArea(const QString& name, QWidget* content, QWidget* parent)
{
    // The qualifier picks the namespace's function; the bare name would find this method and call
    // itself without end.
    return ui::makeScrollArea(name, content, parent);
}

HubPage::HubPage(const Options& options, QWidget* parent)
    : QWidget(parent, options.window ? Qt::Window | Qt::FramelessWindowHint : Qt::WindowFlags())
    , m_hideOnClose(options.window)
{
    ensureKeyboardAccess();
    setObjectName(options.rootName);
    setAttribute(Qt::WA_StyledBackground, true);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    if (options.scrolls) {
        ScrollBodySpec spec;
        spec.areaName = options.scrollName;
        spec.margins = options.margins;
        spec.spacing = options.spacing;
        const ScrollBody body = addScrollBody(m_outer, spec);
        m_scroll = body.area;
        m_content = body.body;
        m_column = body.column;
    } else {
        // m_scroll stays null, and column() and pageLayout() answer the same layout. The options'
        // margins and spacing therefore replace the zeros set above.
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
    // Both labels are made together on the first call, so one test covers both. Inserting at 0 and
    // 1 puts them above content that was added earlier.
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
    // A hidden label takes neither height nor spacing in the column.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void HubPage::setRestyle(std::function<void()> restyle, bool runNow)
{
    const bool first = !m_restyle;
    m_restyle = std::move(restyle);
    if (m_restyle && runNow)
        m_restyle();
    if (first)
        subscribeTheme(this, [this] {
            // Looked up at each theme change, so a replaced function takes effect and an emptied
            // one is skipped.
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
    // Ignoring the event refuses the close: close() answers false and Qt does not delete the page,
    // even with WA_DeleteOnClose set.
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
    // Also serves pages whose options did not ask for notices. Later calls find the banner and
    // reuse it.
    ensureNotice();
    m_notice->setKind(kind);
    m_notice->setText(text);
    m_floating->showFor(ms);
}

}  // namespace tessary::ui

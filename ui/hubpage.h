#pragma once

// The base of a hub page: the page's root (named, styled background), a
// scroll area without frame over a transparent viewport (its value controls
// take the wheel only once focused, ui/wheelguard.h), the content column,
// an optional heading (title and subtitle) at its top, the theme restyle run
// once and on every theme change, and a notice banner that floats over the
// page's foot for a while without moving what is under the pointer.
// A page whose own lists scroll (history, workflows) asks for no outer
// scroll area; one that also stands alone until the hub embeds it asks to be
// a frameless window of its own.
// A long page can be put together a part at a time: its constructor queues
// the parts, and built in parts its owner runs one per turn of the event
// loop, so no turn holds the GUI thread for the whole page.

#include "ui/banner.h"
#include "ui/buildparts.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tessary::ui {

class FloatingNotice;

class HubPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Object names the page's style sheet and tests address.
        QString rootName;
        QString scrollName;
        QMargins margins{16, 16, 16, 16};
        int spacing = 12;
        // A page that shows transient notices asks for the banner up front.
        bool notices = false;
        // False for a page whose own lists and tables scroll: its column
        // then sits on the page itself, with no outer scroll area.
        bool scrolls = true;
        // Until the hub embeds it the page is a frameless window of its own,
        // which closing hides (the same instance comes back).
        bool window = false;

        // A page of tabs, each of which scrolls on its own (makeScrollArea):
        // no margins, no spacing, no outer scroll area.
        static Options tabbed(const QString& rootName);
        // A page of fixed panes over lists that scroll themselves, standing
        // alone until embedded: as tabbed, and a window of its own.
        static Options selfScrolling(const QString& rootName);
    };

    // The page scroll area the hub's pages share (ui/scrollbody.h); content
    // may be null.
    static QScrollArea* makeScrollArea(const QString& name, QWidget* content, QWidget* parent = nullptr);

    using Build = ui::Build;

    explicit HubPage(const Options& options, QWidget* parent = nullptr);
    ~HubPage() override;

    // Built in parts (ui/buildparts.h): runs the next part and styles what
    // it made; false when none was left.
    bool buildNextPart() { return m_parts.runNext(this); }
    // Runs every part left: anything that needs the whole page calls it.
    void finishBuild() { m_parts.runAll(this); }
    bool isBuilt() const { return m_parts.done(); }
    // Queues a part after the ones queued so far: the constructor's parts,
    // in the order they join the page, and after them what the page's owner
    // does with the whole page. It runs as the others do.
    void addBuildPart(std::function<void()> part) { m_parts.add(std::move(part)); }

    // The page's own column, holding the scroll area; the content column
    // inside the scroll area. Without the scroll area (scrolls false) the
    // scroll area is null and the content column is the page's own.
    QVBoxLayout* pageLayout() const { return m_outer; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* content() const { return m_content; }
    QVBoxLayout* column() const { return m_column; }

    // A title and subtitle at the top of the content column (plain text).
    void setHeading(const QString& title, const QString& subtitle = {});
    QLabel* headingTitle() const { return m_title; }
    QLabel* headingSubtitle() const { return m_subtitle; }

    // Runs restyle now (unless the page was just built in the theme in
    // force and asks not to) and after every theme change.
    void setRestyle(std::function<void()> restyle, bool runNow = true);

    // The floating notice: shown for ms milliseconds, replacing the one shown.
    void showNotice(Banner::Kind kind, const QString& text, int ms = 5000);
    Banner* noticeBanner() const { return m_notice; }

protected:
    void closeEvent(QCloseEvent* event) override;

    void addRepeatingPart(std::function<bool()> part) { m_parts.addRepeating(std::move(part)); }
    // The end of a constructor that queued its parts.
    void completeUnlessInParts(Build build)
    {
        if (build == Build::Whole)
            finishBuild();
    }

private:
    void ensureNotice();

    QVBoxLayout* m_outer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    Banner* m_notice = nullptr;
    FloatingNotice* m_floating = nullptr;
    std::function<void()> m_restyle;
    bool m_hideOnClose = false;
    BuildParts m_parts;
};

}  // namespace tessary::ui

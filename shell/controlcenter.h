#pragma once

// The hub: the program's main window. A frameless window with the kit's title
// bar, a navigation column over nine pages, the page head, a stack of pages and
// a status bar. It builds only its frame, the Start page and placeholder
// pages; the other pages are panels of other areas that start-up attaches with
// setPageWidget. It only announces requests; start-up decides what they do.
//
// controlcenter.cpp        frame, navigation, page switching, close action
// controlcenter_sizing.cpp first size, growing to fit, placement
// controlcenter_look.cpp   style sheet and the repainting on theme changes
// controlcenter_head.cpp   the page head
// controlcenter_start.cpp  the Start page

#include "ui/iconfactory.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScreen;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tessary {

namespace ui {
class Banner;
class Button;
class ElidedLabel;
class TitleBar;
}  // namespace ui

class ControlCenter : public QWidget {
    Q_OBJECT
public:
    enum class Page : int { Start = 0, History = 1, Record = 2, Pins = 3, Ai = 4, Workflow = 5,
                            Sandbox = 6, Mcp = 7, Settings = 8 };
    Q_ENUM(Page)
    enum class CloseAction : int { MinimizeToTray = 0, Quit = 1, Ask = 2 };
    Q_ENUM(CloseAction)
    enum class TagKind : int { None = 0, Ai = 1, Recording = 2, Favorite = 3 };
    Q_ENUM(TagKind)

    // One recent capture of the Start page. An empty path makes the card inert.
    struct RecentItem {
        QString path;
        QString name;
        QString time;
        QString tag;
        TagKind tagKind = TagKind::None;
        QPixmap thumb;
    };

    // One row of the navigation table; its order is the order of the column,
    // of the page stack and of every per-page slot.
    struct NavSpec {
        Page page;
        const char* key;
        const char* label;
        const char* group;  // caption above the item, or nullptr
        bool dividerBefore;
        IconFactory::Kind icon;
    };

    struct NavEntry {
        Page page;
        QPushButton* button;
        QLabel* badge;
    };

    // Dynamic properties of the widgets the theme refresh repaints.
    static constexpr const char* kIconKindProp = "hubIconKind";
    static constexpr const char* kIconOnBrandProp = "hubIconOnBrand";
    static constexpr const char* kDotRoleProp = "hubDotRole";
    static constexpr const char* kThumbTagProp = "hubThumbTag";
    static constexpr const char* kItemPathProp = "hubItemPath";
    static constexpr int kMinimumWidth = 836;
    // The navigation column's width, wider only where a language needs it.
    static constexpr int kNavWidth = 196;
    static constexpr int kMaxRecentCards = 12;

    static const QList<NavSpec>& navSpecs();
    // Trimmed, case-insensitive; anything that is no key gives Start.
    static Page pageFromKey(const QString& key);
    // A null screen means the one under the pointer, else the primary one.
    static QSize initialWindowSize(const QScreen* screen);
    static QScrollArea* makePageScroll(QWidget* content);
    static QString hubStyleSheet();

    explicit ControlCenter(QWidget* parent = nullptr);
    ~ControlCenter() override;

    void showPage(Page page);
    Page currentPage() const { return m_current; }
    // Attaches a panel (the hub then owns it) or, with null, detaches it again
    // and unparents it; the built-in page comes back.
    void setPageWidget(Page page, QWidget* panel);
    bool hasPageWidget(Page page) const;
    void setNavBadge(Page page, const QString& text);
    void addTitleBarTrailing(QWidget* widget);
    void setHotkeySummary(const QString& text);
    // The middle of the status bar: the line written until the next page shows.
    void setPanelSummary(const QString& text);
    // A page's own line for the middle of the status bar: kept for the page
    // and shown while it is the current one (pages built or changing out of
    // sight do not write over the page in view).
    void setPageSummary(Page page, const QString& text);
    void setPinSummary(const QString& text);
    void setCloseAction(CloseAction action) { m_closeAction = action; }
    CloseAction closeAction() const { return m_closeAction; }
    // Places (first time, or after it left every screen), shows, raises, activates.
    void bringToFront();

    // Page head (controlcenter_head.cpp).
    void setPageSubtitle(Page page, const QString& text);
    void setPageHeadWidget(Page page, QWidget* widget);
    void setRecordingHotkey(const QString& hotkey);

    // Start page (controlcenter_start.cpp).
    void setRecentItems(const QList<RecentItem>& items);
    void setLibrarySummary(const QString& text);
    void setRecordingDetail(const QString& text);
    void setMcpSummary(bool connected, const QString& detail);
    void setSandboxState(bool running, const QString& detail);
    void setWorkflowSummary(int count, const QString& detail);
    void setAutomationState(bool armed, int secondsLeft);

    // What the recording pipeline can do on this platform; the recording
    // texts name MP4 and sound only when it can. Both false until told.
    void setMediaSupport(bool mp4, bool audio);

    // The built pieces, for the shell's tests and probes.
    const QList<NavEntry>& navEntries() const { return m_navEntries; }
    QStackedWidget* pageStack() const { return m_stack; }
    QWidget* builtInPage(Page page) const;
    QWidget* pageWidget(Page page) const;
    ui::TitleBar* titleBar() const { return m_titleBar; }

Q_SIGNALS:
    void captureRegionRequested();
    void captureFullScreenRequested();
    void captureWindowRequested();
    void captureDelayedRequested(int seconds);
    void scrollCaptureRequested();
    void screenAnnotateRequested();
    void recordingRequested();
    void openSaveDirRequested();
    void cheatsheetRequested();
    void settingsRequested(int tab);
    void openItemRequested(const QString& path);
    void openImageRequested();
    void extendArmRequested();
    void disarmRequested();
    void mcpHelpRequested();
    void mcpSelfTestRequested();
    void workflowHotkeyListRequested();
    void workflowHelpRequested();
    void quitRequested();
    void pageForwardRequested(tessary::ControlCenter::Page p);
    // A page is about to show with no panel, or with one still being built
    // in parts (ui::HubPage): the receiver attaches or finishes it now.
    void pageAttachRequested(tessary::ControlCenter::Page p);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // In controlcenter_sizing.cpp.
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool hasHeightForWidth() const override { return false; }

private:
    static int rowOf(Page page);

    // Frame (controlcenter.cpp).
    void buildNavigation(QHBoxLayout* row);
    void buildMain(QHBoxLayout* row);
    QWidget* makeBlankSlot();
    QWidget* makePlaceholder(Page page);
    void queueGrow();
    // Asks for a page's panel when it has none, and has the panel finish
    // the parts it has not built yet.
    void finishPage(Page page);
    void onPanelDestroyed(int row, QObject* panel);

    // Sizing and placement (controlcenter_sizing.cpp).
    void growToFitContent(int passes);
    bool userShrunkWindow() const;
    int contentWidthDeficit() const;
    bool needsPlacement() const;
    // The scroll around navigation and pages (m_frame, made with it): it
    // asks the window for all they need, but never for more than the
    // window's screen has.
    QScrollArea* makeFrameScroll();
    // No larger than its screen's available area, and, when it has just
    // grown, moved back inside it where it went past an edge.
    void keepInsideScreen(bool grew);

    // Look (controlcenter_look.cpp).
    void applyTheme();
    void refreshNavSelection();
    // The column as wide as its longest label in the selected item's bold
    // weight needs, and never narrower than its own width.
    void fitNavigation();
    // The hub's narrowest: its own, or the navigation beside the page that
    // asks the most room of all attached, so no page runs past the edge. The
    // window goes no narrower, unless its screen is narrower still: then it
    // is as wide as the screen and its content scrolls.
    void fitMinimumWidth();
    void refreshNavIcons();
    void refreshPageIcons();
    void refreshDots();
    void refreshTagSizes();

    // Head (controlcenter_head.cpp).
    void updateHead(Page page);
    void returnHeadWidget(QWidget* widget, QWidget* home);
    void orderHeadFocus();
    // The head's keys follow the hotkey settings.
    void followHeadHotkeys();

    // Start page (controlcenter_start.cpp).
    QWidget* buildStartPage();
    QWidget* makeSectionHeading(const QString& title, QWidget* trailing, const QString& link,
                                std::function<void()> onLink);
    QPushButton* makeActionCard(IconFactory::Kind kind, const QString& title, const QString& hint,
                                bool primary, bool isNew, const char* id, const char* hotkey = nullptr);
    QWidget* makeStatusCard(const QString& title, const QString& detail, bool ok);
    QWidget* makeThumbCard(const RecentItem& item);
    void openDelayMenu(QWidget* card);
    void refreshMediaTexts();

    // Per page, indexed by table row.
    std::vector<QPointer<QWidget>> m_attached;
    std::vector<QWidget*> m_builtIn;
    std::vector<QString> m_subtitleOverride;
    std::vector<QString> m_pageSummary;
    std::vector<QPointer<QWidget>> m_headWidget;
    std::vector<QPointer<QWidget>> m_headHome;

    Page m_current = Page::Start;
    CloseAction m_closeAction = CloseAction::MinimizeToTray;
    bool m_placed = false;
    QSize m_autoSize;
    bool m_mp4Supported = false;
    bool m_audioSupported = false;

    ui::TitleBar* m_titleBar = nullptr;
    QScrollArea* m_frameScroll = nullptr;
    // Width the window keeps for the frame's vertical scroll bar where the
    // navigation gave way to a narrow screen.
    int m_frameBarRoom = 0;
    QWidget* m_frame = nullptr;  // navigation and pages, scrolled only on a small screen
    QWidget* m_nav = nullptr;
    QList<NavEntry> m_navEntries;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_desc = nullptr;
    QHBoxLayout* m_headActions = nullptr;
    ui::ElidedLabel* m_hotkeyStatus = nullptr;
    ui::ElidedLabel* m_panelStatus = nullptr;
    ui::ElidedLabel* m_pinStatus = nullptr;
    QString m_recordingHotkey;
    QHash<QString, QString> m_headHotkeys;  // hotkey setting name → its keys as shown

    // Start page.
    bool m_mcpConnected = false;
    QString m_mcpDetail;
    bool m_sandboxRunning = false;
    QString m_sandboxDetail;
    int m_workflowCount = 0;
    QString m_workflowDetail;
    QLabel* m_recordingDetail = nullptr;
    bool m_recordingDetailSet = false;
    ui::Button* m_startRecording = nullptr;
    QLabel* m_librarySummary = nullptr;
    QWidget* m_recentGrid = nullptr;
    ui::Banner* m_automationBanner = nullptr;
    QWidget* m_statusRow = nullptr;
    QPointer<ui::Button> m_sandboxButton;
    QPointer<QLabel> m_recordPlaceholderText;
};

}  // namespace tessary

#pragma once

// What the settings page does with the user's data: every capture as a ZIP
// archive with a manifest, a consistent copy of the history database, the
// reset to factory values (derived from the key table's reset column) with
// the question a lower history capacity asks first, and the wipe of local
// data. Each action asks (through the dialog seam) before it acts and says
// afterwards what really happened.

#include "core/configmanager.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tessary {

class SettingsData {
    Q_DECLARE_TR_FUNCTIONS(tessary::SettingsData)
public:
    // The dialogs the actions open; tests answer them. Empty parts use the
    // real dialogs.
    struct Dialogs {
        // Yes/no question; true for the confirming button.
        std::function<bool(QWidget* parent, const QString& title, const QString& text, const QString& yesText)>
            confirm;
        // The platform's save-file dialog; empty when cancelled.
        std::function<QString(QWidget* parent, const QString& caption, const QString& proposed,
                              const QString& filter)>
            saveFile;
        // A one-line text question; nullopt when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label)> askText;
        // A message box; `failure` picks the warning look.
        std::function<void(QWidget* parent, const QString& title, const QString& text, bool failure)> inform;
        // Shows a written file in the file manager.
        std::function<void(const QString& path)> reveal;
    };
    static void setDialogsForTests(const Dialogs& dialogs);
    static bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& yes);
    static std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label);
    static void inform(QWidget* parent, const QString& title, const QString& text, bool failure = false);

    // Archive and database exports to a chosen path; false with the text the
    // failure box shows. exported and missing count the images.
    struct ZipExportResult {
        bool ok = false;
        int exported = 0;
        int missing = 0;
        QString error;
    };
    static ZipExportResult exportShotsZip(const QString& target);
    static bool exportDatabase(const QString& target, QString* error);
    // Removes what an export killed half-way left behind.
    static void removeUnfinishedExports();
    // The buttons' whole actions: ask for the target, export, report.
    static void exportShotsZipAsked(QWidget* parent);
    static void exportDatabaseAsked(QWidget* parent);

    // What the reset writes: a key of the table and its factory value (the
    // key's default), in table order. Every key not listed is kept or left
    // alone, as its row says.
    struct FactoryValue {
        ConfigManager::Key key;
        QString name;
        QString value;
    };
    static const QList<FactoryValue>& factoryValues();
    // A key's factory value (its default), whatever its reset.
    static QString factoryValueOf(ConfigManager::Key key);
    static QStringList keysWith(config::Reset reset);
    // Writes the factory values; with keepCapacity the history capacity
    // stays as it is. Also removes the autostart entry and the upload
    // secret and ends an automation grant.
    static void restoreFactoryValues(bool keepCapacity);

    // A change of the history capacity from `from` to `to` that would remove
    // stored captures (at the next capture) is asked first, naming how many;
    // true when there is nothing to lose or the user agrees.
    static bool confirmCapacity(QWidget* parent, int from, int to);

    // One line of the wipe's report: a text of this page (untranslated) and
    // the value for its %1, if any.
    struct WipeNote {
        const char* text;
        QString arg;
    };
    // Empties the stores and removes the local files the wipe covers; the
    // notes say what was done. The reset is a separate step.
    static QList<WipeNote> wipeLocalData();
    // The notes in the interface language now in force.
    static QStringList wipeReport(const QList<WipeNote>& notes);
};

}  // namespace tessary

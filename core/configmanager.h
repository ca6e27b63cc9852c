#pragma once

// The one settings store of the program, over "config.ini" in the data folder.
//
// Every setting of core/configkeys.h has a const getter named as in that table
// and a setter named set + the getter's name with a capital first letter
// (theme / setTheme, pinRestoreLimit / setPinRestoreLimit). Getters answer the
// value held in memory; setters normalise, store and write through at once.
//
// Several processes share the file (the tray program, the headless MCP server,
// probes). A setter therefore writes only its own key (QSettings merges it into
// the file as it is on disk, under a lock, through a temporary file and a
// rename), and nothing is written at exit: a process never puts back values it
// loaded earlier over another process's later change.
//
// Threads: load, the setters and every signal belong to the GUI thread. The
// getters may be called from any thread: the values sit behind a read-write
// lock, and a getter hands out a copy.

#include "ai/aiprofile.h"
#include "core/configkeys.h"
#include "core/singleton.h"

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <type_traits>

class QSettings;

namespace tessary {

// The pin border colour out of the box: RGB 255, 159, 69.
QColor defaultPinBorderColor();

// Declares the getter and the setter of one public row of the key table.
#define TX_CONFIG_DECLARE_Public(kind, getter, Setter)                   \
    ::tessary::config::Traits<::tessary::config::Kind::kind>::Value getter() const; \
    bool set##Setter(::tessary::config::Traits<::tessary::config::Kind::kind>::Param value);
#define TX_CONFIG_DECLARE_Record(kind, getter, Setter)
#define TX_CONFIG_DECLARE(kind, api, getter, Setter, ...) TX_CONFIG_DECLARE_##api(kind, getter, Setter)

class ConfigManager : public QObject, public Singleton<ConfigManager> {
    Q_OBJECT
public:
    enum SaveCategory { Screenshot = 0, Annotated = 1, Recording = 2, Ai = 3, Recognition = 4 };
    Q_ENUM(SaveCategory)

    // The proxy choice; the password is a secret (networkProxyPassword()).
    struct NetworkProxySettings {
        QString mode = QStringLiteral("system");  // "none", "system", "manual"
        QString type = QStringLiteral("http");    // "http", "socks5"
        QString host;
        int port = 0;
        QString user;
        bool operator==(const NetworkProxySettings& o) const
        {
            return mode == o.mode && type == o.type && host == o.host && port == o.port &&
                   user == o.user;
        }
        bool operator!=(const NetworkProxySettings& o) const { return !(*this == o); }
    };

    // One row per table key, in table order.
    enum class Key {
#define TX_CONFIG_ENUM(kind, api, getter, Setter, ...) Setter,
        TESSARY_CONFIG_KEYS(TX_CONFIG_ENUM)
#undef TX_CONFIG_ENUM
        Count
    };

    ConfigManager();
    ~ConfigManager() override;

    // Reads the file once (later calls do nothing), runs the migrations and
    // writes what they changed plus any key the file lacks, with its default.
    void load();
    // The settings file: always the path; configFilePath() is empty before load.
    QString filePath() const;
    QString configFilePath() const;
    // Why the file at path is not a settings file worth parsing (far larger
    // than any real one, or binary); empty for any text file of a sane size,
    // however odd its contents. Reading stops at the first bytes it needs.
    static QString insaneFileReason(const QString& path);
    // Set when load() found such a file: it was kept under this name and
    // the defaults were used instead.
    QString rejectedFilePath() const { return m_rejectedPath; }
    QString rejectedReason() const { return m_rejectedReason; }
    // Writes again whatever an earlier write could not put on disk and makes
    // sure the file exists. Writes no value this process did not change.
    bool save();

    // Getters and setters of the key table. A setter answers false (and logs a
    // warning) when it could not write the file or rejected the value; the new
    // value is still held, and the next write tries it again.
    TESSARY_CONFIG_KEYS(TX_CONFIG_DECLARE)

    bool recordingFormatIsMp4() const;

    // Save folders.
    static QString categoryToken(SaveCategory category);
    QString effectiveSaveDir() const;
    QString saveDirFor(SaveCategory category) const;

    // Network proxy.
    NetworkProxySettings networkProxy() const;
    bool setNetworkProxy(const NetworkProxySettings& settings);

    // AI service profiles. The API keys live in "ai-secrets.ini".
    QList<AiProfile> aiProfiles() const;
    QString activeAiProfileId() const;
    int indexOfProfile(const QString& id) const;
    AiProfile activeAiProfile() const;
    QString aiProvider() const;
    QString aiEndpoint() const;
    QString aiChatModel() const;
    QString aiChatModelEffective() const;
    QString aiEndpointEffective() const;
    bool aiKeyOptional() const;
    aiprofile::TokenLimits aiEffectiveLimits() const;
    // Rejects (false, nothing changed) a list holding an empty id or an id
    // with "/" or a backslash, since such an id would address a whole group of the key file.
    bool setAiProfiles(const QList<AiProfile>& profiles);
    bool setActiveAiProfileId(const QString& id);
    bool setAiProfileEndpointLimits(const QString& id, std::optional<quint32> contextWindow,
                                    std::optional<quint32> maxOutput);
    bool setAiEndpoint(const QString& endpoint);
    bool setAiChatModel(const QString& model);
    bool setAiProvider(const QString& provider);
    bool saveAiProfiles();
    void loadAiProfiles();
    static void migrateAiProfileToSchema2(AiProfile& profile);

    // Secret settings (sealed; implemented in secretsettings.cpp)
    QString aiProfileKey(const QString& id) const;
    void setAiProfileKey(const QString& id, const QString& key);
    QString aiApiKey() const;
    void setAiApiKey(const QString& key);
    QString s3SecretKey() const;
    void setS3SecretKey(const QString& key);
    QString networkProxyPassword() const;
    void setNetworkProxyPassword(const QString& password);
    // New secrets are sealed under the desktop keyring's key (true), or only
    // under the machine-bound fallback key (false). Creates nothing.
    bool secretsSealedByKeyring() const;

    // Raw access by table row, for code that walks the table (tests, the
    // settings page's reset). The variant holds the getter's type.
    static int keyCount() { return int(Key::Count); }
    static QString keyName(Key key);
    QVariant valueOf(Key key) const;
    // The named setter of that row (same normalising, writing and signal);
    // false for the proxy record's rows.
    bool setValueOf(Key key, const QVariant& value);

Q_SIGNALS:
    void captureRegionHotkeyChanged(const QKeySequence& keys);
    void captureFullscreenHotkeyChanged(const QKeySequence& keys);
    void toggleHistoryHotkeyChanged(const QKeySequence& keys);
    void recordingHotkeyChanged(const QKeySequence& keys);
    void pasteAsPinHotkeyChanged(const QKeySequence& keys);
    void hidePinsHotkeyChanged(const QKeySequence& keys);
    void restorePinsHotkeyChanged(const QKeySequence& keys);
    void aiChatHotkeyChanged(const QKeySequence& keys);
    void aiProfilesChanged();
    // Sent after the reset to factory values (also the last step of wiping
    // local data): open views reload whatever they show from the stores.
    void localDataReset();
    void networkProxyChanged();
    void killSwitchHotkeyChanged(const QKeySequence& keys);
    void cheatsheetHotkeyChanged(const QKeySequence& keys);
    void screenAnnotateHotkeyChanged(const QKeySequence& keys);
    void copyAfterCaptureChanged(bool on);
    void saveAfterCaptureChanged(bool on);
    void themeChanged(const QString& theme);
    void languageChanged(const QString& language);
    void globalMouseEnabledChanged(bool on);

private:
    // Normalises, compares, stores and writes one key; answers whether the
    // file holds the value afterwards. *changed tells whether to signal.
    bool storeValue(Key key, QVariant value, bool* changed);
    QVariant held(Key key) const;
    void emitChangeOf(Key key);
    // Writes the given keys (and any left over from a failed write) with the
    // values held now, plus the given removals, in one locked merge.
    bool writeKeys(const QList<Key>& keys, const QHash<QString, QVariant>& extra = {},
                   const QStringList& removals = {});
    bool ensureFile(QString* error) const;
    void keepMalformedCopy() const;
    // Before Qt's INI writer rewrites the file: a file with lines it would
    // drop (comments) is copied aside first, once per such file.
    void keepCommentedCopy() const;
    void setInsaneFileAside(const QString& why);
    bool writeProfilesLocked(QSettings& ini) const;
    bool writeProfiles();

    template <typename Sig, typename T>
    void emitChange(Sig sig, const T& value)
    {
        if constexpr (!std::is_same_v<Sig, std::nullptr_t>)
            Q_EMIT(this->*sig)(value);
        else
            Q_UNUSED(value);
    }

    mutable QReadWriteLock m_lock;
    QVariant m_values[int(Key::Count)];
    QList<AiProfile> m_profiles;
    QString m_activeId;
    // Keys whose last write failed; written again with the next write.
    QSet<int> m_unwritten;
    bool m_profilesUnwritten = false;
    bool m_loaded = false;
    QString m_path;
    QString m_rejectedPath;
    QString m_rejectedReason;
};

}  // namespace tessary

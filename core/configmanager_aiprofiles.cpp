// The AI profiles in the settings file: the list and the active one, reading
// and upgrading old entries, writing them back, and the active profile's fields.

#include "core/configmanager.h"

#include "core/configmanager_rows.h"
#include "core/logging.h"
#include "core/secretstore.h"

#include <QReadLocker>
#include <QSettings>
#include <QUuid>
#include <QWriteLocker>

namespace tessary {

namespace {

using namespace configrows;

constexpr char kProfilesGroup[] = "aiProfiles";
constexpr char kProfilesArray[] = "list";
constexpr char kActiveIdKey[] = "ai/activeId";
// Stored with each save of the list. loadAiProfiles() reads a missing value as 1, so an old list
// is converted at one start and skipped at the next.
constexpr int kProfilesSchema = 2;

// Reads a token limit as a positive number or nothing: " 8192 " gives 8192, while "0", "-5", words
// and numbers past 32 bits give nullopt.
std::optional<quint32> countOf(const QVariant& v)
{
    bool ok = false;
    const uint n = textOf(v).trimmed().toUInt(&ok);
    if (!ok || n == 0)
        return std::nullopt;
    return quint32(n);
}

// An id addresses "keys/<id>" in the key file: it must name one entry, and a
// separator would make it address a group.
bool isUsableProfileId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'));
}

}  // namespace

// ---- AI profiles -----------------------------------------------------------

QList<AiProfile> ConfigManager::aiProfiles() const
{
    // The caller gets its own copy, so it can walk the list without the lock while a setter
    // replaces m_profiles.
    QReadLocker lock(&m_lock);
    return m_profiles;
}

QString ConfigManager::activeAiProfileId() const
{
    QReadLocker lock(&m_lock);
    return m_activeId;
}

// The index holds only for the list as it was under this lock; another thread may replace the list
// right after. -1 means no profile has the id.
int ConfigManager::indexOfProfile(const QString& id) const
{
    QReadLocker lock(&m_lock);
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles.at(i).id == id)
            return i;
    return -1;
}

AiProfile ConfigManager::activeAiProfile() const
{
    // List and id are read under one lock, so they belong to the same state; calling aiProfiles()
    // and activeAiProfileId() in turn could mix two states.
    QReadLocker lock(&m_lock);
    for (const AiProfile& p : m_profiles)
        if (p.id == m_activeId)
            return p;
    // An active id that matches nothing falls back to the first profile, and an empty list to a
    // default-made one. The setters of single fields have no such fallback and change nothing
    // then.
    return m_profiles.isEmpty() ? AiProfile() : m_profiles.first();
}

// Each of these getters looks the active profile up anew. Code that needs several fields of one
// profile should take activeAiProfile() once, as aiChatModelEffective() does, or a switch between
// two calls mixes profiles.
QString ConfigManager::aiProvider() const { return activeAiProfile().provider; }
QString ConfigManager::aiEndpoint() const { return activeAiProfile().endpoint; }
QString ConfigManager::aiChatModel() const { return activeAiProfile().model; }

QString ConfigManager::aiChatModelEffective() const
{
    const AiProfile p = activeAiProfile();
    return effectiveModelFor(p.preset, p.model);
}

QString ConfigManager::aiEndpointEffective() const { return aiEffectiveBaseUrl(activeAiProfile()); }

bool ConfigManager::aiKeyOptional() const
{
    const aiprofile::Preset* preset =
        aiprofile::Spec::instance().presetByKey(activeAiProfile().preset);
    // An unknown preset has no table entry and counts as needing a key.
    return preset && preset->isLocal;
}

aiprofile::TokenLimits ConfigManager::aiEffectiveLimits() const
{
    // The namespace is needed: inside the class the bare name finds this member, which takes no
    // profile, and hides the free function.
    return tessary::aiEffectiveLimits(activeAiProfile());
}

// Converts one profile in place. A preset that is in the table with kind "chat" is kept; another
// one is inferred from the protocol and the converted endpoint.
void ConfigManager::migrateAiProfileToSchema2(AiProfile& profile)
{
    const aiprofile::Spec& spec = aiprofile::Spec::instance();
    const QString base = aiLegacyEndpointToBase(profile.endpoint);
    const aiprofile::Preset* preset = spec.presetByKey(profile.preset);
    // An empty base is passed as nullopt, so the inference is told "no endpoint" and not given an
    // empty address. The profile still holds its old endpoint here, as aiProtocolOf() gets the
    // whole profile; the new one is set last.
    if (!preset || preset->kind != QLatin1String("chat"))
        profile.preset = aiprofile::inferPresetKey(
            aiProtocolOf(profile), base.isEmpty() ? std::nullopt : std::optional<QString>(base), spec);
    profile.endpoint = base;
}

// Takes m_lock for reading through the two getters, so a caller must not hold it for writing. The
// result is true in each case: a failed write shows in the status of ini, not here.
bool ConfigManager::writeProfilesLocked(QSettings& ini) const
{
    const QList<AiProfile> profiles = aiProfiles();
    ini.beginGroup(QLatin1String(kProfilesGroup));
    // Removing the empty key clears the whole group. Without it, a list cut from three profiles to
    // one would leave the entries of the other two, and a limit no longer set would keep its old
    // line.
    ini.remove(QString());
    ini.beginWriteArray(QLatin1String(kProfilesArray), int(profiles.size()));
    for (int i = 0; i < profiles.size(); ++i) {
        const AiProfile& p = profiles.at(i);
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("id"), p.id);
        ini.setValue(QStringLiteral("name"), p.name);
        ini.setValue(QStringLiteral("preset"), p.preset);
        ini.setValue(QStringLiteral("provider"), p.provider);
        ini.setValue(QStringLiteral("endpoint"), p.endpoint);
        ini.setValue(QStringLiteral("model"), p.model);
        const std::pair<const char*, std::optional<quint32>> counts[] = {
            {"userContextWindow", p.userContextWindow},
            {"userMaxOutput", p.userMaxOutput},
            {"endpointContextWindow", p.endpointContextWindow},
            {"endpointMaxOutput", p.endpointMaxOutput}};
        // A limit without a value gets no line at all, which reads back as nullopt; one of 200000
        // is stored as the text "200000", which countOf() parses again.
        for (const auto& [name, value] : counts)
            if (value)
                ini.setValue(QLatin1String(name), QString::number(*value));
    }
    ini.endArray();
    // Must come after endArray() and before endGroup(): inside the array the marker would belong
    // to the last entry, and the loader, which looks in the group, would see schema 1 and convert
    // again.
    ini.setValue(QStringLiteral("schema"), kProfilesSchema);
    ini.endGroup();
    // Written outside the group, where the loader reads it; inside, the key would become
    // aiProfiles/ai/activeId.
    ini.setValue(QLatin1String(kActiveIdKey), activeAiProfileId());
    return true;
}

bool ConfigManager::writeProfiles()
{
    // Before load the members do not hold the file's profiles, and a write would replace those.
    // load() sets m_loaded before it calls loadAiProfiles(), so the saves made there pass.
    if (!m_loaded)
        return true;
    m_profilesUnwritten = true;
    return writeKeys({});
}

bool ConfigManager::saveAiProfiles() { return writeProfiles(); }

// The list is built in locals and published by take(). That has to happen before each save,
// because the writer reads the members and not these locals.
void ConfigManager::loadAiProfiles()
{
    QList<AiProfile> list;
    QString activeId;
    int schema = 1;
    {
        QSettings ini(m_path, QSettings::IniFormat);
        ini.beginGroup(QLatin1String(kProfilesGroup));
        const int n = ini.beginReadArray(QLatin1String(kProfilesArray));
        for (int i = 0; i < n; ++i) {
            ini.setArrayIndex(i);
            AiProfile p;
            p.id = textOf(ini.value(QStringLiteral("id")));
            // Skipped entries do not count: if none is left, the list is empty and the branch for
            // the old single profile makes a new one.
            if (p.id.isEmpty())
                continue;
            if (!isUsableProfileId(p.id)) {
                qCWarning(txConfig) << "AI profile with an unusable id skipped:" << p.id;
                continue;
            }
            p.name = textOf(ini.value(QStringLiteral("name")));
            p.preset = textOf(ini.value(QStringLiteral("preset")));
            p.provider = textOf(ini.value(QStringLiteral("provider")));
            p.endpoint = textOf(ini.value(QStringLiteral("endpoint")));
            p.model = textOf(ini.value(QStringLiteral("model")));
            p.userContextWindow = countOf(ini.value(QStringLiteral("userContextWindow")));
            p.userMaxOutput = countOf(ini.value(QStringLiteral("userMaxOutput")));
            p.endpointContextWindow = countOf(ini.value(QStringLiteral("endpointContextWindow")));
            p.endpointMaxOutput = countOf(ini.value(QStringLiteral("endpointMaxOutput")));
            list.append(p);
        }
        ini.endArray();
        // Text that is not a number gives 0, which the test for "<= 1" below treats like an old
        // file.
        schema = ini.value(QStringLiteral("schema"), 1).toInt();
        ini.endGroup();
        activeId = textOf(ini.value(QLatin1String(kActiveIdKey)));
    }
    // Captures by reference, so each call publishes the values of that moment. The lock ends with
    // the lambda, and the save that follows can take it for reading.
    auto take = [&] {
        QWriteLocker lock(&m_lock);
        m_profiles = list;
        m_activeId = activeId;
    };

    if (schema <= 1 && !list.isEmpty()) {
        for (AiProfile& p : list) {
            const QString oldPreset = p.preset;
            const QString oldEndpoint = p.endpoint;
            migrateAiProfileToSchema2(p);
            qCInfo(txConfig) << "AI 档案迁移到 schema 2 ·" << p.name << "· preset" << oldPreset
                             << "→" << p.preset << "· endpoint" << oldEndpoint << "→" << p.endpoint;
        }
        take();
        saveAiProfiles();
    }

    // Reached with no usable entry, on a first start as well as with a file from before the list.
    // Missing old keys are filled with a default provider and model, so there is at least one
    // profile afterwards.
    if (list.isEmpty()) {
        QSettings ini(m_path, QSettings::IniFormat);
        AiProfile p;
        p.provider = textOf(ini.value(QStringLiteral("ai/provider")));
        if (p.provider.isEmpty())
            p.provider = QStringLiteral("anthropic");
        p.endpoint = textOf(ini.value(QStringLiteral("ai/endpoint")));
        p.model = textOf(ini.value(QStringLiteral("ai/modelChat")));
        if (p.model.isEmpty())
            p.model = QStringLiteral("claude-haiku-4-5");
        // Without braces the id is hex digits and hyphens only, so it passes isUsableProfileId()
        // and can name a key entry.
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Needs provider and endpoint set. The preset is still unset and gets inferred here, and
        // the name below is taken from it, so the order matters.
        migrateAiProfileToSchema2(p);
        // The table's own label: shown in the interface language wherever it appears.
        p.name = aiPresetById(p.preset)->label;
        list.append(p);
        activeId = p.id;
        take();

        // The old single profile kept its key in the secret file; it moves
        // to the new profile's id.
        QSettings secrets(fileFor("ai-secrets.ini"), QSettings::IniFormat);
        QString key;
        const QString sealed = textOf(secrets.value(QStringLiteral("ai/apiKeyEnc")));
        if (!sealed.isEmpty())
            key = SecretStore::unprotect(sealed);
        // The plain entry is the second choice, read when there is no sealed one or unsealing it
        // gave nothing.
        if (key.isEmpty())
            key = textOf(secrets.value(QStringLiteral("ai/apiKey")));
        // The old entries go only when a key was recovered; a sealed one that could not be opened
        // stays in the file.
        if (!key.isEmpty()) {
            setAiProfileKey(p.id, key);
            secrets.remove(QStringLiteral("ai/apiKeyEnc"));
            secrets.remove(QStringLiteral("ai/apiKey"));
            secrets.sync();
        }
        saveAiProfiles();
        qCInfo(txConfig) << "AI: 老单档配置已迁移为默认 profile ·" << p.name;
    }

    // With profiles a and b and a stored active id c, a becomes active. This is settled in memory
    // only; the file keeps c until the next save.
    bool found = false;
    for (const AiProfile& p : std::as_const(list))
        found = found || p.id == activeId;
    if (!found && !list.isEmpty())
        activeId = list.first().id;
    take();
}

// Checks all ids before it touches anything, so a refused list leaves keys, members and file as
// they were and sends no signal.
bool ConfigManager::setAiProfiles(const QList<AiProfile>& profiles)
{
    QStringList newIds;
    for (const AiProfile& p : profiles) {
        if (!isUsableProfileId(p.id)) {
            qCWarning(txConfig) << "AI profiles not stored: unusable profile id" << p.id;
            return false;
        }
        newIds << p.id;
    }
    {
        // Keys of dropped profiles go with them; each removal names exactly
        // one entry, never a group.
        QSettings secrets(fileFor("ai-secrets.ini"), QSettings::IniFormat);
        // Must run before m_profiles is replaced, since aiProfiles() has to give the old list.
        // Going from a, b, c to a, c removes the entries of b.
        for (const AiProfile& old : aiProfiles()) {
            if (newIds.contains(old.id) || !isUsableProfileId(old.id))
                continue;
            secrets.remove(QStringLiteral("keys/") + old.id);
            secrets.remove(QStringLiteral("keysPlain/") + old.id);
        }
        secrets.sync();
        // Logged only: the new list is still taken, and the return value speaks for saving the
        // list, not for deleting keys.
        if (secrets.status() != QSettings::NoError)
            qCWarning(txConfig) << "Keys of removed AI profiles could not be deleted";
    }
    {
        QWriteLocker lock(&m_lock);
        m_profiles = profiles;
        // Set under the same lock as the list, so no reader sees the new list with the id of a
        // dropped profile.
        if (!newIds.contains(m_activeId))
            m_activeId = profiles.isEmpty() ? QString() : profiles.first().id;
    }
    // Saving waits until the write lock is released, because the writer locks for reading. The
    // signal comes after it for the same reason, as slots may call the getters, and is sent even
    // if saving failed: the values in memory have changed.
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setActiveAiProfileId(const QString& id)
{
    // An unknown id is ignored and still gives true: the result says that no write failed, not
    // that the id is now active.
    if (id == activeAiProfileId() || indexOfProfile(id) < 0)
        return true;
    {
        QWriteLocker lock(&m_lock);
        m_activeId = id;
    }
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setAiProfileEndpointLimits(const QString& id, std::optional<quint32> contextWindow,
                                               std::optional<quint32> maxOutput)
{
    {
        QWriteLocker lock(&m_lock);
        auto it = std::find_if(m_profiles.begin(), m_profiles.end(),
                               [&](const AiProfile& p) { return p.id == id; });
        if (it == m_profiles.end())
            return true;
        // Two absent limits compare equal. Reporting the same limits again, say 128000 and 8192
        // twice, ends here with no write and no signal.
        if (it->endpointContextWindow == contextWindow && it->endpointMaxOutput == maxOutput)
            return true;
        it->endpointContextWindow = contextWindow;
        it->endpointMaxOutput = maxOutput;
    }
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

namespace {
// The active profile's field, found by the active id only (no fallback).
template <typename Field>
bool setActiveField(QReadWriteLock& lock, QList<AiProfile>& profiles, const QString& activeId,
                    Field field, const QString& value)
{
    // True only if a value changed. The same value and a missing active profile both give false,
    // which the callers take as nothing to save or announce.
    QWriteLocker w(&lock);
    for (AiProfile& p : profiles) {
        if (p.id != activeId)
            continue;
        if (p.*field == value)
            return false;
        p.*field = value;
        return true;
    }
    return false;
}
}  // namespace

bool ConfigManager::setAiEndpoint(const QString& endpoint)
{
    // activeAiProfileId() returns a copy and has released its read lock before setActiveField()
    // locks for writing.
    if (!setActiveField(m_lock, m_profiles, activeAiProfileId(), &AiProfile::endpoint, endpoint))
        return true;
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setAiChatModel(const QString& model)
{
    if (!setActiveField(m_lock, m_profiles, activeAiProfileId(), &AiProfile::model, model))
        return true;
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

// Changes the provider alone. The preset stays, so aiKeyOptional(), which goes by the preset,
// answers as before.
bool ConfigManager::setAiProvider(const QString& provider)
{
    if (!setActiveField(m_lock, m_profiles, activeAiProfileId(), &AiProfile::provider, provider))
        return true;
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

}  // namespace tessary

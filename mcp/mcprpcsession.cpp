/*
 * Turns input lines into replies. feed() cuts the bytes into lines, handleLine() tells a single
 * message from a batch, and handleMessage() either answers on the reading thread or queues a Job,
 * which workerLoop() takes and runJob() carries out through the hooks. Each handled message ends
 * in one deliver() on its Sink, which writes a lone reply or gathers those of a batch. m_mutex
 * guards the queue, the running jobs, the stop flag and the version, while m_writeMutex only keeps
 * written lines whole. The detail helpers scan the raw text because the parsed value no longer
 * holds the client's spelling of an id.
 */
#include "mcp/mcprpcsession.h"

#include "mcp/mcpprotocol.h"

#include <QJsonDocument>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tessary::mcprpc {

namespace detail {

namespace {

qsizetype skipSpace(const QByteArray& s, qsizetype i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;
    return i;
}

// s[i] is the opening quote; the index after the closing one, or -1.
qsizetype skipString(const QByteArray& s, qsizetype i)
{
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // string: in "a\"b" the quote at index 3 is passed and the one at 5 closes, giving 6.
        if (s[j] == '\\')
            ++j;
        else if (s[j] == '"')
            return j + 1;
    }
    return -1;
}

// The index after the value that starts at (or after blanks from) i, or -1.
qsizetype skipValue(const QByteArray& s, qsizetype i)
{
    i = skipSpace(s, i);
    if (i >= s.size())
        return -1;
    const char c = s[i];
    if (c == '"')
        return skipString(s, i);
    if (c == '{' || c == '[') {
        // One counter serves both bracket kinds and does not match them against each other; this
        // finds where a value ends and does not validate it.
        int depth = 0;
        for (qsizetype j = i; j < s.size(); ++j) {
            const char d = s[j];
            if (d == '"') {
                // Strings are skipped whole so that brackets inside them do not count.
                j = skipString(s, j);
                if (j < 0)
                    return -1;
                // skipString() gives the index after the closing quote; stepping back one makes
                // the loop's own ++j land there.
                --j;
            } else if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0)
                    return j + 1;
            }
        }
        return -1;
    }
    qsizetype j = i;
    auto ends = [](char ch) { return ch == ',' || ch == '}' || ch == ']' || ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (j < s.size() && !ends(s[j]))
        ++j;
    // A delimiter where a value should start consumes nothing and counts as a failure, so callers
    // never get an empty value.
    return j > i ? j : -1;
}

}  // namespace

// Walks the top-level members only, since skipValue() jumps over nested objects whole; an "id"
// inside "params" is therefore never taken for the request's.
QByteArray rawMember(const QByteArray& s, const QByteArray& key)
{
    qsizetype i = skipSpace(s, 0);
    if (i >= s.size() || s[i] != '{')
        return {};
    QByteArray found;
    i = skipSpace(s, i + 1);
    if (i < s.size() && s[i] == '}')
        return {};
    while (i < s.size()) {
        if (s[i] != '"')
            return {};
        const qsizetype keyEnd = skipString(s, i);
        if (keyEnd < 0)
            return {};
        const QByteArray token = s.mid(i, keyEnd - i);
        bool match = token.size() == key.size() + 2 && token.mid(1, key.size()) == key;
        if (!match && token.contains('\\')) {
            const QJsonArray decoded = QJsonDocument::fromJson('[' + token + ']').array();
            match = decoded.size() == 1 && decoded.at(0).toString() == QString::fromUtf8(key);
        }
        i = skipSpace(s, keyEnd);
        if (i >= s.size() || s[i] != ':')
            return {};
        const qsizetype valueStart = skipSpace(s, i + 1);
        const qsizetype valueEnd = skipValue(s, valueStart);
        // Text cut short (the head of a line too long to read) keeps what
        // came before the cut.
        if (valueEnd < 0)
            return found;
        // The last of repeated members, as the parser keeps it.
        if (match)
            found = s.mid(valueStart, valueEnd - valueStart);
        i = skipSpace(s, valueEnd);
        if (i < s.size() && s[i] == ',') {
            i = skipSpace(s, i + 1);
            continue;
        }
        break;
    }
    return found;
}

// Returns an empty list as soon as an element cannot be read, rather than the elements before it,
// so that handleLine() sees a count that differs from the parsed batch and uses no raw text.
QList<QByteArray> rawElements(const QByteArray& s)
{
    qsizetype i = skipSpace(s, 0);
    if (i >= s.size() || s[i] != '[')
        return {};
    QList<QByteArray> out;
    i = skipSpace(s, i + 1);
    if (i < s.size() && s[i] == ']')
        return out;
    while (i < s.size()) {
        const qsizetype start = skipSpace(s, i);
        const qsizetype end = skipValue(s, start);
        if (end < 0)
            return {};
        out << s.mid(start, end - start);
        i = skipSpace(s, end);
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        break;
    }
    return out;
}

}  // namespace detail

namespace {

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The id as the client wrote it when that text means the parsed id, else as
// we write the parsed value.
std::optional<QByteArray> rawIdOf(const QJsonObject& message, const QByteArray& raw)
{
    // A missing id makes the message a notification; an id of null is present and yields the text
    // null.
    if (!message.contains(QStringLiteral("id")))
        return std::nullopt;
    const QJsonValue id = message.value(QStringLiteral("id"));
    const QByteArray text = detail::rawMember(raw, "id");
    if (!text.isEmpty()) {
        // The scanned text is parsed again and must equal the parsed id; QJsonDocument holds only
        // arrays and objects at the top, so the text is wrapped in brackets.
        const QJsonArray back = QJsonDocument::fromJson('[' + text + ']').array();
        if (back.size() == 1 && back.at(0) == id)
            return text;
    }
    // The same wrapping in reverse: 7 is written as [7], three characters, and mid(1, 1) takes the
    // 7 back out.
    const QByteArray json = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

// Members in the order Qt's writer puts them, so a reply reads the same
// whichever side built it.
QByteArray resultReply(const std::optional<QByteArray>& id, const QJsonObject& result)
{
    QByteArray out = "{";
    if (id)
        out += "\"id\":" + *id + ',';
    out += "\"jsonrpc\":\"2.0\",\"result\":" + compact(result) + '}';
    return out;
}

// Without an id the member is left out altogether; pass kNullId to have "id":null written.
QByteArray errorReply(const std::optional<QByteArray>& id, int code, const QString& message)
{
    QByteArray out = "{\"error\":" +
                     compact(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}});
    if (id)
        out += ",\"id\":" + *id;
    out += ",\"jsonrpc\":\"2.0\"}";
    return out;
}

// For errors about input whose id could not be read, where the client still has to see an id
// member.
const std::optional<QByteArray> kNullId = QByteArray("null");

// Client-supplied text in our log line stays on that line.
QString oneLine(QString s)
{
    for (QChar& c : s) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return s;
}

QString initializeLogText(const QJsonObject& params)
{
    const QJsonObject client = params.value(QStringLiteral("clientInfo")).toObject();
    const QString protocol = params.value(QStringLiteral("protocolVersion")).toString();
    const QStringList caps = params.value(QStringLiteral("capabilities")).toObject().keys();
    // All four texts go in through one arg() call, which replaces the markers in a single pass.
    // With chained calls a client name containing %2 would have the version put into it.
    return QStringLiteral("client=%1 v%2 · protocol=%3 · capabilities=[%4]")
        .arg(oneLine(client.value(QStringLiteral("name")).toString(QStringLiteral("(unknown)"))),
             oneLine(client.value(QStringLiteral("version")).toString(QStringLiteral("?"))),
             protocol.isEmpty() ? QStringLiteral("(none)") : oneLine(protocol),
             oneLine(caps.join(QStringLiteral(", "))));
}

// Ids compare by value: 7 and 7.0 are one id.
bool sameId(const QJsonValue& a, const QJsonValue& b)
{
    if (a.isDouble() && b.isDouble())
        return a.toVariant() == b.toVariant();
    return a == b;
}

}  // namespace

// The wording is shared: the server puts it in its own tool error result, and runJob() sends it in
// place of whatever text such a result carried.
QString resourceUnavailableText()
{
    return QStringLiteral("Cannot read resource — Tessary 主程序未运行或无响应");
}

// Where the answer to one message goes: exactly one deliver per message,
// with the reply object's text or nothing.
struct RpcSession::Sink {
    virtual ~Sink() = default;
    virtual void deliver(const QByteArray& reply) = 0;
};

namespace {

// Adds the line feed that ends a message; an empty reply writes nothing, not even a blank line.
class SingleSink : public RpcSession::Sink {
public:
    explicit SingleSink(std::function<void(const QByteArray&)> write) : m_write(std::move(write)) {}
    void deliver(const QByteArray& reply) override
    {
        if (!reply.isEmpty())
            m_write(reply + '\n');
    }

private:
    std::function<void(const QByteArray&)> m_write;
};

}  // namespace

// The replies of one batch leave together, once the last is ready; a batch
// of notifications only gets none.
class RpcSession::BatchSink : public RpcSession::Sink {
public:
    // count must be the number of elements in the batch, and each element must deliver exactly
    // once, with an empty reply if it has no answer. For two requests and one notification, m_left
    // goes 3, 2, 1, 0 and an array of two replies is written.
    BatchSink(std::function<void(const QByteArray&)> write, int count) : m_write(std::move(write)), m_left(count) {}
    void deliver(const QByteArray& reply) override
    {
        // Elements answered at once deliver from the reading thread while workers deliver the long
        // ones, so the count and the parts need a lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!reply.isEmpty())
            m_parts << reply;
        if (--m_left == 0 && !m_parts.isEmpty())
            m_write('[' + m_parts.join(',') + "]\n");
    }

private:
    std::function<void(const QByteArray&)> m_write;
    std::mutex m_mutex;
    int m_left;
    QList<QByteArray> m_parts;
};

// All that a worker needs to run and answer one long request after handleMessage() has returned,
// hence copies and a shared sink, no references.
struct RpcSession::Job {
    enum Kind { Tool, ResourceList, ResourceRead };
    Kind kind = Tool;
    QString name;
    QJsonObject arguments;
    // The parsed id is what cancel() compares; rawId is the text the reply carries. Both are set
    // or both are empty.
    std::optional<QJsonValue> id;
    std::optional<QByteArray> rawId;
    CancelToken token;
    std::shared_ptr<Sink> sink;
};

// At least one worker is allowed whatever the caller passes: with none, a queued job would never
// run and waitIdle() would never return.
RpcSession::RpcSession(Hooks hooks, Writer out, int workers)
    : m_hooks(std::move(hooks)), m_out(std::move(out)), m_workerCount(std::max(1, workers))
{
}

RpcSession::~RpcSession()
{
    // The order matters: the jobs still call the hooks and the writer, so they finish first, and
    // only then are the idle workers told to stop and joined.
    waitIdle();
    {
        // The flag is set under the mutex so that a worker between testing its condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

QString RpcSession::negotiatedVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

void RpcSession::write(const QByteArray& line)
{
    // A lock of its own, so that a client slow to read its replies does not keep the queue,
    // cancellation or the version waiting on m_mutex.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_out(line);
}

void RpcSession::handleLine(const QByteArray& rawLine)
{
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty())
        return;
    auto single = std::make_shared<SingleSink>([this](const QByteArray& l) { write(l); });
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError) {
        // A lone number, string or literal is JSON too, only not a request;
        // the document type cannot hold one, so wrap it to tell the two apart.
        QJsonParseError wrapped;
        // For example 42 fails alone but parses as [42], so it is an invalid request; a broken
        // {"id": fails both ways and is a parse error.
        QJsonDocument::fromJson('[' + line + ']', &wrapped);
        single->deliver(wrapped.error == QJsonParseError::NoError
                            ? errorReply(kNullId, kInvalidRequest, QStringLiteral("Invalid Request"))
                            : errorReply(kNullId, kParseError, QStringLiteral("Parse error")));
        return;
    }
    if (doc.isObject()) {
        handleMessage(doc.object(), line, single, false);
        return;
    }
    // A batch: only on the version that has them, and never empty.
    const QJsonArray batch = doc.array();
    // negotiatedVersion() is empty until an "initialize" has been handled, so the verdict on a
    // batch depends on what came before it.
    if (!mcpproto::protocolHasBatches(negotiatedVersion()) || batch.isEmpty()) {
        single->deliver(errorReply(kNullId, kInvalidRequest, QStringLiteral("Invalid Request")));
        return;
    }
    const QList<QByteArray> raws = detail::rawElements(line);
    // The sink gets the full count before any element is handled; a worker may finish the first
    // one while the rest are still being read.
    auto sink = std::make_shared<BatchSink>([this](const QByteArray& l) { write(l); }, int(batch.size()));
    // If the scan and the parser disagree on the number of elements, no raw text is passed, and
    // the ids are written from their parsed values instead.
    for (qsizetype i = 0; i < batch.size(); ++i)
        handleMessage(batch.at(i), raws.size() == batch.size() ? raws.at(i) : QByteArray(), sink, true);
}

// Each path through here must either deliver to the sink once or queue a job that will. A path
// that does neither leaves a batch's count above zero, and none of that batch's replies would be
// sent.
void RpcSession::handleMessage(const QJsonValue& value, const QByteArray& raw, const std::shared_ptr<Sink>& sink,
                               bool inBatch)
{
    if (!value.isObject()) {
        sink->deliver(errorReply(kNullId, kInvalidRequest, QStringLiteral("Invalid Request")));
        return;
    }
    const QJsonObject message = value.toObject();
    const std::optional<QByteArray> rawId = rawIdOf(message, raw);
    std::optional<QJsonValue> id;
    if (rawId)
        id = message.value(QStringLiteral("id"));
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    // A message without a method is no request at all.
    if (!message.value(QStringLiteral("method")).isString()) {
        // {"id":3} is answered with an error for id 3, while an object with neither id nor method
        // gets an empty delivery.
        sink->deliver(rawId ? errorReply(rawId, kInvalidRequest, QStringLiteral("Invalid Request: no method"))
                            : QByteArray());
        return;
    }

    // A notification is never answered, whatever its method; it is still
    // carried out, as JSON-RPC asks.
    const bool answer = rawId.has_value();
    auto result = [&](const QJsonObject& r) { sink->deliver(answer ? resultReply(rawId, r) : QByteArray()); };
    auto fail = [&](int code, const QString& text) {
        sink->deliver(answer ? errorReply(rawId, code, text) : QByteArray());
    };
    // Captures by reference, which is fine because it runs within this call; what the worker needs
    // later is copied into the job.
    auto longRequest = [&](Job::Kind kind) {
        auto job = std::make_shared<Job>();
        job->kind = kind;
        job->name = params.value(QStringLiteral("name")).toString();
        // A tool gets only its "arguments", a resource request the whole "params".
        job->arguments = kind == Job::Tool ? params.value(QStringLiteral("arguments")).toObject() : params;
        job->id = id;
        job->rawId = rawId;
        job->sink = sink;
        enqueue(std::move(job));
    };

    if (method == QLatin1String("initialize")) {
        if (inBatch) {
            // Refused before the log or m_version is touched, so a batch cannot change the version
            // by which it was let in.
            fail(kInvalidRequest, QStringLiteral("Invalid Request: initialize cannot be part of a batch"));
            return;
        }
        if (m_hooks.logInitialize)
            m_hooks.logInitialize(initializeLogText(params));
        const QString asked = params.value(QStringLiteral("protocolVersion")).toString();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_version = mcpproto::negotiatedProtocolVersion(asked);
        }
        // Given the requested version, not m_version; initializeResult() negotiates again by the
        // same rule, so the reply and the stored version agree.
        result(mcpproto::initializeResult(asked));
    } else if (method == QLatin1String("notifications/initialized")) {
        sink->deliver({});
    } else if (method == QLatin1String("notifications/cancelled")) {
        // Runs on the reading thread at once, so it overtakes requests that still wait in the
        // queue, including earlier ones of the same batch.
        cancel(params.value(QStringLiteral("requestId")));
        sink->deliver({});
    } else if (method == QLatin1String("ping")) {
        result(QJsonObject());
    } else if (method == QLatin1String("tools/list")) {
        result(QJsonObject{{QStringLiteral("tools"), m_hooks.tools ? m_hooks.tools() : QJsonArray()}});
    } else if (method == QLatin1String("tools/call")) {
        longRequest(Job::Tool);
    } else if (method == QLatin1String("resources/list")) {
        longRequest(Job::ResourceList);
    } else if (method == QLatin1String("resources/read")) {
        longRequest(Job::ResourceRead);
    } else if (method == QLatin1String("prompts/list")) {
        result(QJsonObject{{QStringLiteral("prompts"), mcpproto::promptsList()}});
    } else if (method == QLatin1String("prompts/get")) {
        const QString name = params.value(QStringLiteral("name")).toString();
        bool found = false;
        const QJsonObject prompt =
            mcpproto::promptGet(name, params.value(QStringLiteral("arguments")).toObject(), &found);
        if (found)
            result(prompt);
        else
            fail(kInvalidParams, QStringLiteral("Unknown prompt: ") + name);
    } else if (id && !id->isNull()) {
        fail(kMethodNotFound, QStringLiteral("Method not found: ") + method);
    } else {
        // An unknown method without an id, or with a null one, gets no reply, but the empty
        // delivery still counts it off in a batch.
        sink->deliver({});
    }
}

void RpcSession::enqueue(std::shared_ptr<Job> job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(job));
    // A worker more while all are busy, up to the limit.
    const size_t busy = m_running.size();
    // The first job finds 0 workers, and 0 + 1 > 0 starts one. If that one is idle when the next
    // job comes, 0 + 1 > 1 is false and it is reused; if it is busy, 1 + 1 > 1 starts a second.
    if (m_workers.size() < size_t(m_workerCount) && busy + m_queue.size() > m_workers.size())
        m_workers.emplace_back([this] { workerLoop(); });
    m_wake.notify_one();
}

void RpcSession::cancel(const QJsonValue& requestId)
{
    // A null id names no particular request, so it must not match those that were sent with a null
    // id.
    if (requestId.isUndefined() || requestId.isNull())
        return;
    std::vector<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if ((*it)->id && sameId(*(*it)->id, requestId)) {
                (*it)->token.cancel();
                // Kept here before the erase, because the queue may hold the last reference to the
                // job, and its sink must still be told.
                dropped.push_back(*it);
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::shared_ptr<Job>& job : m_running) {
            // A running job is only flagged: it stays in m_running, and its worker delivers the
            // empty reply once the hook returns.
            if (job->id && sameId(*job->id, requestId))
                job->token.cancel();
        }
    }
    // Delivered after the lock is released, since the last delivery of a batch writes to the
    // client.
    for (const std::shared_ptr<Job>& job : dropped)
        job->sink->deliver({});
    // No worker will ever see the dropped jobs, so if they were the last ones, anyone in
    // waitIdle() has to be woken from here.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty() && m_running.empty())
        m_idle.notify_all();
}

// Holds m_mutex except while the hook runs and while the reply is delivered, the two steps that
// can take long.
void RpcSession::workerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Stopping alone does not end the loop while jobs wait; a worker leaves only once the
        // queue is empty.
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;  // stopping
        std::shared_ptr<Job> job = m_queue.front();
        m_queue.pop_front();
        m_running.push_back(job);
        lock.unlock();
        QByteArray reply = runJob(*job);
        lock.lock();
        // A cancelled request gets no response, however far it got.
        if (!job->rawId || job->token.isCancelled())
            reply.clear();
        lock.unlock();
        // The job stays in m_running until its reply is delivered, so waitIdle() does not return
        // with that reply still unwritten.
        job->sink->deliver(reply);
        lock.lock();
        // Searched for anew, because other workers may have added or erased entries while the lock
        // was released.
        m_running.erase(std::find(m_running.begin(), m_running.end(), job));
        if (m_queue.empty() && m_running.empty())
            m_idle.notify_all();
    }
}

// The toolCall and resource hooks must be set; unlike tools and logInitialize they are called
// without a check.
QByteArray RpcSession::runJob(Job& job)
{
    switch (job.kind) {
    case Job::Tool:
        return resultReply(job.rawId, m_hooks.toolCall(job.name, job.arguments, job.token));
    case Job::ResourceList: {
        const QJsonObject reply = m_hooks.resource(job.arguments, QStringLiteral("resources/list"), job.token);
        if (reply.contains(QStringLiteral("resources")))
            return resultReply(job.rawId, reply);
        // Any reply without "resources", an unreachable program's included, becomes an empty list
        // and not an error.
        return resultReply(job.rawId, QJsonObject{{QStringLiteral("resources"), QJsonArray()}});
    }
    case Job::ResourceRead: {
        const QJsonObject reply = m_hooks.resource(job.arguments, QStringLiteral("resources/read"), job.token);
        // "__error__" carries its own message, which is passed on; "isError" marks a tool error
        // result, which is no valid answer to a resource request and is replaced by the fixed
        // text.
        if (reply.contains(QStringLiteral("__error__")))
            return errorReply(job.rawId, kResourceError, reply.value(QStringLiteral("__error__")).toString());
        if (reply.contains(QStringLiteral("isError")))
            return errorReply(job.rawId, kResourceError, resourceUnavailableText());
        return resultReply(job.rawId, reply);
    }
    }
    return {};
}

// Must not be called from a hook: the calling job is itself in m_running, so the wait would never
// end.
void RpcSession::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_running.empty(); });
}

// Bytes may end in the middle of a line; m_input keeps the rest for the next call. It is used
// without a lock, hence the single reading thread.
void RpcSession::feed(const QByteArray& bytes)
{
    m_input.append(bytes);
    QByteArray line;
    for (;;) {
        switch (m_input.next(&line)) {
        case BridgeLineCutter::Next::More:
            return;
        case BridgeLineCutter::Next::TooLong: {
            // The request's id, when its head shows one, so the client hears
            // which request failed instead of waiting for its own time-out.
            std::optional<QByteArray> id = kNullId;
            const QByteArray raw = detail::rawMember(m_input.droppedHead(), "id");
            QJsonParseError error;
            // A missing id leaves raw empty, so this parses [] with size 0 and the reply keeps the
            // null id.
            const QJsonArray parsed = QJsonDocument::fromJson('[' + raw + ']', &error).array();
            if (!raw.isEmpty() && error.error == QJsonParseError::NoError && parsed.size() == 1
                && (parsed.at(0).isString() || parsed.at(0).isDouble()))
                id = raw;
            write(errorReply(id,
                             kInvalidRequest,
                             QStringLiteral("Invalid Request: line too long (over %1 bytes)").arg(mcpproto::kMaxLineBytes))
                  + '\n');
            break;
        }
        case BridgeLineCutter::Next::Line:
            handleLine(line);
            break;
        }
    }
}

void RpcSession::finish()
{
    // With nothing left over the line is empty and handleLine() returns at once.
    handleLine(m_input.takeRest());
    waitIdle();
}

void RpcSession::run(int fd)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the input; any error other than an interrupted read is treated the
        // same way, so what was already queued is still finished and answered.
        if (n <= 0)
            break;
        feed(QByteArray(chunk, n));
    }
    finish();
}

}  // namespace tessary::mcprpc

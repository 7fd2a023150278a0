#include "components/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <optional>

namespace quillpad {

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// One message per connection: a word, maybe a blank and what the word carries, and "\n";
// the running copy answers "ok\n" and drops a line it cannot read without answering.
//   activate [TOKEN]      reload      changed TID...      add [TOKEN]      add-text TEXT
// TEXT is percent-encoded UTF-8, so a line holds no blank or line break of its own.
using Message = SingleInstance::Message;
const QByteArray Reply = QByteArrayLiteral("ok\n");
constexpr qsizetype MaxWordLength = 16;
constexpr qsizetype MaxIdLength = 64;
constexpr Message AllMessages[] = {Message::Activate, Message::Reload, Message::Changed, Message::AddTask,
                                   Message::AddText};

QByteArray WireWord(Message message)
{
    switch (message) {
    case Message::Activate:
        return QByteArrayLiteral("activate");
    case Message::Reload:
        return QByteArrayLiteral("reload");
    case Message::Changed:
        return QByteArrayLiteral("changed");
    case Message::AddTask:
        return QByteArrayLiteral("add");
    case Message::AddText:
        return QByteArrayLiteral("add-text");
    }
    return {};
}

// The longest line a message may take, its line break left out.
qsizetype LineLimit(Message message)
{
    const qsizetype word = WireWord(message).size() + 1;
    switch (message) {
    case Message::Activate:
    case Message::AddTask:
        return word + SingleInstance::MaxActivationToken;
    case Message::Reload:
        return word;
    case Message::Changed:
        return word + SingleInstance::MaxChangedIds * (MaxIdLength + 1);
    case Message::AddText:
        return word + 3 * qsizetype(SingleInstance::MaxAddText);
    }
    return 0;
}

constexpr qsizetype MaxLineLength = 9 + 3 * qsizetype(SingleInstance::MaxAddText);

bool IsPrintableWord(const QByteArray &word)
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Tokens are opaque to us; printable ASCII without blanks is what compositors hand out
// and all a line can carry.
bool IsToken(const QByteArray &token)
{
    return token.size() <= SingleInstance::MaxActivationToken && IsPrintableWord(token);
}

// Task ids are braced GUIDs; anything printable and short passes, the frame looks it up.
bool IsTaskId(const QByteArray &tid)
{
    return tid.size() <= MaxIdLength && IsPrintableWord(tid);
}

struct WireMessage {
    Message message;
    QString activationToken;
    QStringList tids;
    QString text;
};

std::optional<WireMessage> MessageFromWire(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    const QByteArray word = blank < 0 ? line : line.left(blank);
    const auto known = std::find_if(std::begin(AllMessages), std::end(AllMessages),
                                    [&word](Message message) { return word == WireWord(message); });
    if (known == std::end(AllMessages) || line.size() > LineLimit(*known))
        return std::nullopt;
    WireMessage wire{*known, {}, {}, {}};
    const QByteArray rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
    switch (wire.message) {
    case Message::Activate:
    case Message::AddTask:
        if (blank < 0)
            return wire;
        if (!IsToken(rest))
            return std::nullopt;
        wire.activationToken = QString::fromLatin1(rest);
        return wire;
    case Message::Reload:
        return blank < 0 ? std::optional<WireMessage>(wire) : std::nullopt;
    case Message::Changed: {
        const QList<QByteArray> tids = rest.split(' ');
        if (blank < 0 || tids.size() > SingleInstance::MaxChangedIds)
            return std::nullopt;
        for (const QByteArray &tid : tids) {
            if (!IsTaskId(tid))
                return std::nullopt;
            wire.tids.append(QString::fromLatin1(tid));
        }
        return wire;
    }
    case Message::AddText: {
        const QByteArray text = QByteArray::fromPercentEncoding(rest);
        if (!IsPrintableWord(rest) || text.size() > SingleInstance::MaxAddText)
            return std::nullopt;
        wire.text = QString::fromUtf8(text);
        return wire;
    }
    }
    return std::nullopt;
}

// Sends one line: a copy that answers "ok" took it; one that closes without an answer
// refused it.
SingleInstance::Delivery SendLine(const QByteArray &line, const QString &serverName, int timeoutMs)
{
    using Delivery = SingleInstance::Delivery;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return Delivery::NobodyListens;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return socket.state() == QLocalSocket::ConnectedState ? Delivery::NobodyListens : Delivery::Refused;
    while (!socket.canReadLine() && socket.bytesAvailable() <= Reply.size()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (socket.readLine(Reply.size() + 1) == Reply)
        return Delivery::Taken;
    return deadline.hasExpired() ? Delivery::NobodyListens : Delivery::Refused;
}

// The activate or add line, with the launcher's token when a line can carry it: the
// window still comes without one, only maybe not to the front.
QByteArray WithToken(Message message, const QString &activationToken)
{
    QByteArray line = WireWord(message);
    const QByteArray token = activationToken.toLatin1();
    if (IsToken(token) && QString::fromLatin1(token) == activationToken)
        line += ' ' + token;
    return line;
}

QString UserTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
}

// The runtime folder is private to the user; the temp folder is shared, hence the user
// tag in both names.
QString InstanceFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

// A live copy accepts the connection even while it is too busy to answer; a socket
// left by a dead copy refuses it at once.
bool SomeoneListens(const QString &serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    return probe.waitForConnected(SingleInstance::DefaultTimeoutMs);
}

}  // namespace

QString SingleInstance::DefaultServerName()
{
    return InstanceFolder() + QStringLiteral("ambrel-quillpad-") + UserTag();
}

QString SingleInstance::DefaultLockPath()
{
    return InstanceFolder() + QStringLiteral("Ambrel-Quillpad-Mutex-") + UserTag() +
           QStringLiteral(".lock");
}

QString SingleInstance::LauncherActivationToken()
{
    return qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
}

bool SingleInstance::SendToRunning(Message message, const QString &serverName, int timeoutMs,
                                   const QString &activationToken)
{
    QByteArray line = WireWord(message);
    if (message == Message::Activate || message == Message::AddTask)
        line = WithToken(message, activationToken);
    return SendLine(line, serverName, timeoutMs) == Delivery::Taken;
}

bool SingleInstance::SendChanged(const QStringList &tids, const QString &serverName, int timeoutMs)
{
    QByteArray line = WireWord(Message::Changed);
    bool fits = !tids.isEmpty() && tids.size() <= MaxChangedIds;
    for (const QString &tid : tids) {
        const QByteArray id = tid.toLatin1();
        fits = fits && IsTaskId(id) && QString::fromLatin1(id) == tid;
        line += ' ' + id;
    }
    // A copy older than the message drops it: it still reloads everything.
    if (fits) {
        const Delivery delivery = SendLine(line, serverName, timeoutMs);
        if (delivery != Delivery::Refused)
            return delivery == Delivery::Taken;
    }
    return SendToRunning(Message::Reload, serverName, timeoutMs);
}

SingleInstance::Delivery SingleInstance::SendAddTask(const QString &text, const QString &serverName,
                                                     int timeoutMs, const QString &activationToken)
{
    if (text.isEmpty())
        return SendLine(WithToken(Message::AddTask, activationToken), serverName, timeoutMs);
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > MaxAddText)
        return Delivery::Refused;
    return SendLine(WireWord(Message::AddText) + ' ' + utf8.toPercentEncoding(), serverName, timeoutMs);
}

SingleInstance::SingleInstance(QString serverName, QString lockPath, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName)), m_lockPath(std::move(lockPath))
{
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::release()
{
    if (m_server)
        m_server->close();
    m_mutex.reset();
}

SingleInstance::ListenResult SingleInstance::listen()
{
    if (m_server && m_server->isListening())
        return ListenResult::Listening;
    if (!m_server) {
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptClients);
    }

    // Two copies starting at once must not both find the socket dead and both take it.
    QLockFile startGuard(m_serverName + QStringLiteral(".lock"));
    startGuard.setStaleLockTime(0);  // stale only when its holder has died
    startGuard.tryLock(DefaultTimeoutMs);

    // Binding fails while any file holds the name, so a live copy's socket is never
    // replaced unasked.
    if (!m_server->listen(m_serverName)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
            m_error = m_server->errorString();
            return ListenResult::Failed;
        }
        if (SomeoneListens(m_serverName))
            return ListenResult::OtherCopyRunning;
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            m_error = m_server->errorString();
            return ListenResult::Failed;
        }
    }

    m_mutex = std::make_unique<QLockFile>(m_lockPath);
    m_mutex->setStaleLockTime(0);
    m_mutex->tryLock(0);  // held for the run; whether it succeeded decides nothing
    return ListenResult::Listening;
}

void SingleInstance::acceptClients()
{
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { readClient(client); });
        QTimer::singleShot(m_clientTimeoutMs, client, [client] {
            client->abort();
            client->deleteLater();
        });
        if (client->bytesAvailable() > 0)
            readClient(client);
    }
}

void SingleInstance::readClient(QLocalSocket *client)
{
    if (client->state() != QLocalSocket::ConnectedState)
        return;  // already answered or dropped
    const QByteArray head = client->peek(qMin(client->bytesAvailable(), MaxLineLength + 1));
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
        // Garbage goes at once: a word we do not know, or a line longer than its word allows.
        const qsizetype blank = head.indexOf(' ');
        bool fits = blank < 0 && head.size() <= MaxWordLength;
        for (const Message message : AllMessages)
            fits = fits || (blank >= 0 && head.left(blank) == WireWord(message) && head.size() <= LineLimit(message));
        if (!fits) {
            client->abort();
            client->deleteLater();
        }
        return;  // wait for the rest of the line
    }
    const std::optional<WireMessage> message = MessageFromWire(client->read(end + 1).chopped(1));
    if (!message) {
        client->abort();
        client->deleteLater();
        return;
    }
    client->write(Reply);
    client->disconnectFromServer();

    switch (message->message) {
    case Message::Activate:
        emit activateRequested(message->activationToken);
        break;
    case Message::Reload:
        emit reloadRequested();
        break;
    case Message::Changed:
        emit changedRequested(message->tids);
        break;
    case Message::AddTask:
        emit addTaskRequested(message->activationToken);
        break;
    case Message::AddText:
        emit addTextRequested(message->text);
        break;
    }
}

}  // namespace quillpad

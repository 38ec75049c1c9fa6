/*
 * A blocking FTP client built on Qt sockets. Each operation is bracketed by Begin and Finish, and
 * waits in Spin, a series of nested event loops that Wake ends whenever a socket event, fault or
 * reply arrives. OnControlReadyRead parses reply lines into m_replies. SetFault records the first
 * fault, and FaultResult turns it into the operation's result. Transfers use active mode: a
 * listener accepts one data connection from the control peer, downloads are written to a locked
 * file, and uploads are streamed in chunks. Protocol and local-file faults are queued and handed
 * to OnBgException once the operation has finished.
 */
#include "FtpClient.h"

#include "NativeFs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// An upload refills the socket queue while it holds less than StoreQueueLimit, one StoreChunk at a
// time, so at most just under 320 KiB is queued.
constexpr qint64 StoreChunk = 64 * 1024;
constexpr qint64 StoreQueueLimit = 256 * 1024;

bool HasLineBreak(const QByteArray& text)
{
    // Refusing CR and LF stops an argument from carrying a second command line.
    return text.contains('\r') || text.contains('\n');
}

// "ftp" or a decimal port number 1..65535.
bool ParsePort(const QString& text, quint16& port)
{
    // For example, " ftp " gives 21 and "2121" gives 2121, while "0", "65536" and "21x" are
    // refused.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) {
        port = 21;
        return true;
    }
    bool ok = false;
    const uint value = t.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    return true;
}

const QString CancelledText = QStringLiteral(QT_TRANSLATE_NOOP("Messages", "Cancelled by the user"));

} // namespace

TFtpClient::TFtpClient(QObject* parent) : QObject(parent), m_control(new QTcpSocket(this))
{
    // A coarse timer may fire up to 5 % early; the limit must never cut an operation short.
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);
    // The real time since the last progress is checked, and the timer is re-armed for the rest.
    // With Timeout = 30 and 29 990 ms gone, it waits 10 ms more. A Timeout below 1 counts as 1
    // second.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        const qint64 left = std::max(1, Timeout) * qint64(1000) - m_sinceProgress.elapsed();
        if (left > 0) {
            m_idle.start(static_cast<int>(left));
            return;
        }
        SetFault(Fault::TimedOut, QCoreApplication::translate("Messages", "No progress for %1 seconds").arg(Timeout));
    });
    // Connected, disconnected and error signals all Wake the current Spin, so that its condition
    // is checked again.
    connect(m_control, &QTcpSocket::readyRead, this, &TFtpClient::OnControlReadyRead);
    connect(m_control, &QTcpSocket::disconnected, this, &TFtpClient::Wake);
    connect(m_control, &QTcpSocket::errorOccurred, this, &TFtpClient::Wake);
    connect(m_control, &QTcpSocket::connected, this, &TFtpClient::Wake);
}

TFtpClient::~TFtpClient()
{
    CloseData();
    // Signals are cut before abort, so that the abort's own disconnect cannot call back into an
    // object being destroyed.
    m_control->disconnect(this);
    m_control->abort();
}

bool TFtpClient::Connected() const
{
    return m_control->state() == QAbstractSocket::ConnectedState;
}

// ---- operation frame

bool TFtpClient::Begin()
{
    // A refused call leaves m_result untouched, so the running operation's status is kept.
    if (m_busy) {
        // A second operation while one waits (re-entered from the event loop) is refused;
        // the running one keeps its state.
        return false;
    }
    // While the cancel flag is set, each operation fails at once with 426 and the cancel text,
    // without becoming busy.
    if (m_cancelled) {
        m_result.ok = false;
        return Fail(426, CancelledText);
    }
    m_busy = true;
    m_fault = Fault::None;
    m_faultText.clear();
    m_result.ok = false;
    m_result.errorText.clear();
    m_replies.clear(); // replies nobody asked for (sent while idle) are stale now
    RestartIdle();
    return true;
}

// CloseData also clears m_file, which points into a local variable of Transfer, before that
// variable goes away. Exceptions are fired last, when the client is no longer busy, so a handler
// that opens a message box or starts another operation finds the client ready.
bool TFtpClient::Finish(bool ok)
{
    m_idle.stop();
    CloseData();
    m_busy = false;
    m_result.ok = ok;
    FireExceptions();
    return ok;
}

void TFtpClient::FireExceptions()
{
    // The list is taken out before the loop, so texts queued by a handler wait for the next call
    // instead of changing the list being walked.
    const QStringList pending = std::exchange(m_pendingExceptions, {});
    for (const QString& text : pending) {
        if (OnBgException)
            OnBgException(*this, text);
    }
}

// It always returns false, so callers can write "return Fail(...)". An empty text keeps the
// earlier error text.
bool TFtpClient::Fail(int code, const QString& text)
{
    m_result.statusCode = code;
    if (!text.isEmpty())
        m_result.errorText = text;
    return false;
}

void TFtpClient::Cancel()
{
    // A busy operation is stopped through a fault that wakes its Spin; when idle, there is no wait
    // to end, so the control connection is closed directly.
    m_cancelled = true;
    if (m_busy)
        SetFault(Fault::Cancelled, CancelledText);
    else
        CloseControl();
}

void TFtpClient::Wake()
{
    if (m_loop)
        m_loop->quit();
}

void TFtpClient::Spin(const std::function<bool()>& done)
{
    // Each round runs a fresh event loop that Wake quits. The loop ends as soon as done() holds or
    // any fault is set, including a local-file fault.
    while (m_fault == Fault::None && !done()) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
}

void TFtpClient::RestartIdle()
{
    // Only a busy operation arms the timer, so traffic while idle never causes a timeout.
    if (m_busy) {
        m_sinceProgress.start();
        m_idle.start(std::max(1, Timeout) * 1000);
    }
}

void TFtpClient::SetFault(Fault fault, const QString& text)
{
    // A fault found while idle is reported later through a zero timer, so the handler runs outside
    // the socket signal. m_busy is checked again there because an operation may have started in
    // the meantime, and its Finish will fire the queued texts instead.
    if (fault == Fault::Protocol || fault == Fault::LocalFile) {
        m_pendingExceptions << text;
        if (!m_busy) {
            // Found while idle: report it from the event loop, outside the socket event.
            QTimer::singleShot(0, this, [this] {
                if (!m_busy)
                    FireExceptions();
            });
        }
    }
    // Only the first fault is kept; later ones still Wake the loop.
    if (m_fault == Fault::None) {
        m_fault = fault;
        m_faultText = text;
    }
    Wake();
}

void TFtpClient::CloseControl()
{
    // Raising the generation tells a parse loop in progress that its connection is gone, so it
    // stops reading from it.
    ++m_controlGeneration;
    m_control->abort();
    m_parser.Reset();
    Wake();
}

void TFtpClient::CloseData()
{
    if (m_data) {
        // Signals are cut first, so the abort cannot run the disconnected handler, which would
        // read more bytes and mark the data as done.
        m_data->disconnect(this);
        m_data->abort();
        delete m_data;
        m_data = nullptr;
    }
    if (m_listener) {
        m_listener->disconnect(this);
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    m_file = nullptr;
}

// After Spin: turns a fault into the operation's result.
bool TFtpClient::FaultResult()
{
    // Timeouts, protocol faults and cancels tear down both connections. A local-file fault keeps
    // the control connection, so Transfer can still read the final reply. No fault means the wait
    // ended because the connection dropped.
    switch (m_fault) {
    case Fault::None:
        break;
    case Fault::TimedOut:
    case Fault::Protocol:
    case Fault::Cancelled:
        CloseData();
        CloseControl();
        return Fail(426, m_faultText);
    case Fault::LocalFile:
        return Fail(426, m_faultText);
    }
    return Fail(426, QCoreApplication::translate("Messages", "Connection closed"));
}

// ---- control connection

bool TFtpClient::SendLine(const QByteArray& line)
{
    // The line-break check comes before the connection check, so an unsafe argument is reported as
    // such even when not connected. OnCommand sees the line without CRLF. The write is not waited
    // for.
    if (HasLineBreak(line))
        return Fail(501,
                    QCoreApplication::translate("Messages", "A command argument holds a line break; nothing was sent"));
    if (!Connected())
        return Fail(426, QCoreApplication::translate("Messages", "Not connected"));
    if (OnCommand)
        OnCommand(*this, line);
    const QByteArray bytes = line + QByteArrayLiteral("\r\n");
    m_control->write(bytes);
    RestartIdle();
    return true;
}

bool TFtpClient::ReadReply(Reply& reply)
{
    Spin([this] { return !m_replies.isEmpty() || !Connected(); });
    // A local-file fault is not in this list, so queued replies can still be read while one is
    // pending.
    if (m_fault == Fault::TimedOut || m_fault == Fault::Protocol || m_fault == Fault::Cancelled)
        return FaultResult();
    if (!m_replies.isEmpty()) {
        reply = m_replies.takeFirst();
        m_lastReply = reply.lines;
        m_result.statusCode = reply.code;
        return true;
    }
    return Fail(426, QCoreApplication::translate("Messages", "The connection closed without a reply"));
}

bool TFtpClient::Command(const QByteArray& line, Reply& reply)
{
    if (!SendLine(line))
        return false;
    // Preliminary 1xx replies are skipped. For example, 150 followed by 226 returns 226.
    do {
        if (!ReadReply(reply))
            return false;
    } while (reply.code < 200);
    return true;
}

void TFtpClient::OnControlReadyRead()
{
    // An OnResponse handler may run a nested event loop (a message box); bytes that come
    // meanwhile are read by this outer call, in order.
    if (m_inParse)
        return;
    m_inParse = true;
    const quint64 generation = m_controlGeneration;
    while (generation == m_controlGeneration && m_control->bytesAvailable() > 0) {
        m_parser.Append(m_control->readAll());
        RestartIdle();
        // The limit is copied on each round, so a change made by a handler takes effect for the
        // next bytes.
        m_parser.MaxReplyBytes = MaxReplyBytes;
        while (generation == m_controlGeneration) {
            QByteArray line;
            bool replyDone = false;
            Reply reply;
            const auto status = m_parser.Next(line, replyDone, reply);
            if (status == FtpReplyParser::Status::NeedMore)
                break;
            if (status == FtpReplyParser::Status::Error) {
                SetFault(Fault::Protocol, m_parser.ErrorText());
                CloseControl();
                break;
            }
            // OnResponse gets every line, including each line of a reply that is not complete yet.
            if (OnResponse)
                OnResponse(*this, line);
            if (!replyDone)
                continue;
            // A 421 reply is queued before the connection is closed, so the waiting operation
            // still reads it.
            const bool closing = reply.code == 421;
            m_replies << reply;
            if (closing)
                CloseControl(); // the server ends the session
            Wake();
        }
    }
    m_inParse = false;
}

// ---- operations

bool TFtpClient::Connect()
{
    if (!Begin())
        return false;
    // Any earlier session is dropped first. Replies are cleared again because closing it may have
    // woken code that queued some.
    CloseControl();
    m_replies.clear();
    quint16 port = 0;
    if (!ParsePort(Port, port))
        return Finish(Fail(500, QCoreApplication::translate("Messages", "Bad port: %1").arg(Port)));

    m_control->connectToHost(HostName.trimmed(), port);
    // A failed connection attempt ends in UnconnectedState, which also ends the wait.
    Spin([this] {
        const auto s = m_control->state();
        return s == QAbstractSocket::ConnectedState || s == QAbstractSocket::UnconnectedState;
    });
    if (m_fault != Fault::None)
        return Finish(FaultResult());
    if (!Connected()) {
        const QString why = m_control->errorString();
        CloseControl();
        return Finish(Fail(500, why));
    }
    // The peer is kept so that a data connection from any other host can be refused.
    m_peer = m_control->peerAddress();

    Reply reply;
    // Preliminary greetings such as 120 are skipped; only a final 220 lets the login go on.
    do {
        if (!ReadReply(reply)) {
            CloseControl();
            return Finish(false);
        }
    } while (reply.code < 200);
    if (reply.code != 220) {
        CloseControl();
        return Finish(false);
    }
    if (!Command(QByteArrayLiteral("USER ") + UserName, reply)) {
        CloseControl();
        return Finish(false);
    }
    // PASS is sent only after 331, so a server that answers USER with 230 logs in without a
    // password.
    if (reply.code == 331) {
        if (!Command(QByteArrayLiteral("PASS ") + PassWord, reply)) {
            CloseControl();
            return Finish(false);
        }
    }
    if (reply.code >= 400) {
        CloseControl();
        return Finish(false);
    }
    return Finish(true);
}

bool TFtpClient::Quote(const QByteArray& commandLine)
{
    if (!Begin())
        return false;
    Reply reply;
    // Any reply under 400 counts as success, 350 included.
    const bool ok = Command(commandLine, reply) && reply.code < 400;
    return Finish(ok);
}

bool TFtpClient::Quote()
{
    return Quote(LocalFileName.toLatin1());
}

bool TFtpClient::Dele()
{
    if (!Begin())
        return false;
    Reply reply;
    // Only a 2xx reply counts as success.
    const bool ok = Command(QByteArrayLiteral("DELE ") + HostFileName, reply) && reply.code < 300;
    return Finish(ok);
}

bool TFtpClient::Quit()
{
    if (!Begin())
        return false;
    if (!Connected())
        return Finish(Fail(426, QCoreApplication::translate("Messages", "Not connected")));
    Reply reply;
    const bool ok = Command(QByteArrayLiteral("QUIT"), reply) && reply.code < 300;
    // The connection is closed whatever the server answers.
    CloseControl();
    return Finish(ok);
}

bool TFtpClient::Dir()
{
    QByteArray command = QByteArrayLiteral("LIST");
    if (!HostFileName.isEmpty())
        command += ' ' + HostFileName;
    return Transfer(DataKind::List, command);
}

bool TFtpClient::Get()
{
    return Transfer(DataKind::Retrieve, QByteArrayLiteral("RETR ") + HostFileName);
}

bool TFtpClient::Put()
{
    return Transfer(DataKind::Store, QByteArrayLiteral("STOR ") + HostFileName);
}

bool TFtpClient::OpenDataListener(QByteArray& portCommand)
{
    // A v4-mapped IPv6 local address yields its IPv4 form and so takes the PORT path. Port 0 lets
    // the system pick a free port.
    const QHostAddress local = m_control->localAddress();
    bool isV4 = false;
    const quint32 v4 = local.toIPv4Address(&isV4);
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &TFtpClient::OnNewDataConnection);
    QHostAddress bindTo = isV4 ? QHostAddress(v4) : local;
    if (!m_listener->listen(bindTo, 0)) {
        const QString why = m_listener->errorString();
        CloseData();
        return Fail(425, QCoreApplication::translate("Messages", "Cannot open a data port: %1").arg(why));
    }
    const quint16 port = m_listener->serverPort();
    if (isV4) {
        portCommand = QByteArrayLiteral("PORT ") + QByteArray::number((v4 >> 24) & 0xFF) + ',' +
                      QByteArray::number((v4 >> 16) & 0xFF) + ',' + QByteArray::number((v4 >> 8) & 0xFF) + ',' +
                      QByteArray::number(v4 & 0xFF) + ',' + QByteArray::number(port >> 8) + ',' +
                      QByteArray::number(port & 0xFF);
    } else {
        // The scope id is dropped because it means nothing to the server.
        bindTo.setScopeId(QString());
        portCommand =
            QByteArrayLiteral("EPRT |2|") + bindTo.toString().toLatin1() + '|' + QByteArray::number(port) + '|';
    }
    return true;
}

bool TFtpClient::Transfer(DataKind kind, const QByteArray& command)
{
    if (!Begin())
        return false;
    if (HasLineBreak(command))
        return Finish(Fail(
            501, QCoreApplication::translate("Messages", "A command argument holds a line break; nothing was sent")));
    if (!Connected())
        return Finish(Fail(426, QCoreApplication::translate("Messages", "Not connected")));

    // The local file is held exclusively for the whole transfer (an advisory lock that every
    // Pellaro process honours), and a download truncates it only once it holds the lock, so a
    // second instance working in the same folder cannot destroy a file that is in use.
    const QIODevice::OpenMode mode = kind == DataKind::Store ? QIODevice::ReadOnly : QIODevice::WriteOnly;
    // LocalFileNative, when set, is used as given; otherwise LocalFileName is encoded for the file
    // system.
    const QByteArray path = LocalFileNative.isEmpty() ? QFile::encodeName(LocalFileName) : LocalFileNative;
    QFile file;
    bool opened = false;
    QString reason;
    // There is no O_TRUNC: a download truncates the file only once it holds the lock. Mode 0600
    // applies only to a newly created file, and fchmod below sets it on one that already exists.
    const int flags = kind == DataKind::Store ? O_RDONLY : O_WRONLY | O_CREAT;
    // Downloads and listings land in the work folder, whose files are private to the user.
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        reason = errno == EWOULDBLOCK
                     ? QCoreApplication::translate("Messages", "The file is in use by another program.")
                     : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
    } else if (kind != DataKind::Store && (::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0)) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
    } else if (!(opened = file.open(fd, mode, QFileDevice::AutoCloseHandle))) {
        reason = file.errorString();
        ::close(fd);
    }
    if (!opened) {
        const QString text =
            (kind == DataKind::Store ? QCoreApplication::translate("Messages", "Cannot open file \"%1\". %2")
                                     : QCoreApplication::translate("Messages", "Cannot create file \"%1\". %2"))
                .arg(LocalFileName, reason);
        // The status 0 and the queued text let ReportFtpError and OnBgException both name the
        // local reason.
        m_pendingExceptions << text;
        return Finish(Fail(0, text));
    }

    // The server may connect as soon as it has the PORT command.
    m_kind = kind;
    m_file = &file;
    m_dataStarted = false;
    m_dataDone = false;
    m_storeReady = false;
    m_storeClosing = false;
    QByteArray portCommand;
    if (!OpenDataListener(portCommand))
        return Finish(false);
    Reply reply;
    // A PORT or EPRT reply of 300 or more fails the transfer before the transfer command is sent.
    if (!Command(portCommand, reply))
        return Finish(false);
    if (reply.code >= 300)
        return Finish(false);
    // The command goes out with SendLine rather than Command, because its replies are read in the
    // loop below while data is moving.
    if (!SendLine(command))
        return Finish(false);
    // The data connection may come before or after the preliminary reply; with tiny
    // files the final reply can even be read before the data connection is served.
    bool final = false;
    for (;;) {
        Spin([this, &final] { return !m_replies.isEmpty() || !Connected() || (final && m_dataDone); });
        // The local-file fault is cleared, so that ReadReply can wait for the final reply. Reading
        // it keeps the next command's reply from being taken for this one's.
        if (m_fault == Fault::LocalFile) {
            // Stop the transfer but keep the control connection in step: read the final reply.
            const QString text = m_faultText;
            CloseData();
            m_fault = Fault::None;
            while (!final && ReadReply(reply))
                final = reply.code >= 200;
            return Finish(Fail(0, text));
        }
        if (m_fault != Fault::None)
            return Finish(FaultResult());
        if (!m_replies.isEmpty()) {
            reply = m_replies.takeFirst();
            m_lastReply = reply.lines;
            m_result.statusCode = reply.code;
            // A reply of 400 or more, such as 550, ends the transfer at once.
            if (reply.code >= 400)
                return Finish(false);
            if (reply.code >= 200) {
                final = true;
            } else if (kind == DataKind::Store && !m_storeReady) {
                m_storeReady = true; // the server is ready to receive: start sending
                OnDataBytesWritten();
            }
            continue;
        }
        // The loop ends only when both a final reply has come and the data connection has closed.
        // Otherwise, it woke because the control connection closed.
        if (final && m_dataDone)
            break;
        return Finish(Fail(426, QCoreApplication::translate("Messages", "The connection closed during the transfer")));
    }
    if (kind == DataKind::Store) {
        // An upload succeeds only when end of file was sent after the whole file had been read.
        if (!m_storeClosing || !file.atEnd())
            return Finish(Fail(
                426, QCoreApplication::translate("Messages", "The data connection closed before the file was sent")));
    } else if (!file.flush()) {
        const QString text = QCoreApplication::translate("Messages", "Cannot write file \"%1\". %2")
                                 .arg(LocalFileName, file.errorString());
        m_pendingExceptions << text;
        return Finish(Fail(0, text));
    }
    return Finish(true);
}

// ---- data connection

void TFtpClient::OnNewDataConnection()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (m_data || !socket->peerAddress().isEqual(m_peer, QHostAddress::ConvertV4MappedToIPv4)) {
            // Only the control connection's peer may deliver the data, and only once.
            socket->abort();
            delete socket;
            continue;
        }
        m_data = socket;
        m_data->setParent(this);
        // The listener is closed after the first accepted connection, so no further connections
        // are taken.
        m_listener->close();
        m_dataStarted = true;
        connect(m_data, &QTcpSocket::readyRead, this, &TFtpClient::OnDataReadyRead);
        connect(m_data, &QTcpSocket::bytesWritten, this, &TFtpClient::OnDataBytesWritten);
        // Bytes still buffered are written before the transfer is marked done.
        connect(m_data, &QTcpSocket::disconnected, this, [this] {
            OnDataReadyRead();
            m_dataDone = true;
            Wake();
        });
        RestartIdle();
        // An upload waits until m_storeReady is set; a download drains any bytes that came with
        // the connection.
        if (m_kind == DataKind::Store)
            OnDataBytesWritten();
        else
            OnDataReadyRead();
        Wake();
    }
}

void TFtpClient::OnDataReadyRead()
{
    // Uploads never read from the data socket; a read with no bytes counts as no progress.
    if (!m_data || !m_file || m_kind == DataKind::Store)
        return;
    const QByteArray bytes = m_data->readAll();
    if (bytes.isEmpty())
        return;
    RestartIdle();
    // Written straight to the file, unbuffered, so that a failure (a full disk, a file-size
    // limit) is seen here with the system's reason.
    int errnum = 0;
    // The file's descriptor is written directly, and the system's error number comes back in
    // errnum.
    if (!NativeFs::WriteAll(m_file->handle(), bytes, errnum)) {
        SetFault(Fault::LocalFile, QCoreApplication::translate("Messages", "Cannot write file \"%1\". %2")
                                       .arg(LocalFileName, QString::fromLocal8Bit(std::strerror(errnum))));
    }
}

void TFtpClient::OnDataBytesWritten()
{
    // This runs on each bytesWritten, on the first 1xx reply and when the connection opens;
    // m_storeClosing stops further calls once end of file was sent.
    if (!m_data || !m_file || m_kind != DataKind::Store || !m_storeReady || m_storeClosing)
        return;
    RestartIdle();
    // For example, a 150 KiB file is queued in one call as 64, 64 and 22 KiB chunks, since the
    // queue stays under the limit. The next round finds end of file and closes the connection.
    while (m_data && m_data->bytesToWrite() < StoreQueueLimit) {
        if (m_file->atEnd()) {
            m_storeClosing = true;
            // disconnectFromHost closes the connection only after the queued bytes are sent.
            m_data->disconnectFromHost(); // EOF tells the server the file is complete
            return;
        }
        const QByteArray chunk = m_file->read(StoreChunk);
        // An empty chunk before end of file can only be a read error.
        if (chunk.isEmpty()) {
            SetFault(Fault::LocalFile, QCoreApplication::translate("Messages", "Cannot read file \"%1\". %2")
                                           .arg(LocalFileName, m_file->errorString()));
            return;
        }
        m_data->write(chunk);
    }
}

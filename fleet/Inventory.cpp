/*
 * Reads an INI inventory of recorders and checks it in one pass, gathering every fault instead of
 * stopping at the first, so the caller can list all of them. Each section becomes an
 * InventoryRecorder whose password source is either an absolute password file or the keyring.
 * IsRecorderName and KnownKeys feed the checks inside ReadInventory. SelectRecorders narrows the
 * result by name without regard to letter case. ReadPasswordFile refuses files that anyone but the
 * owner may read or change, and only then reads the first line.
 */
#include "Inventory.h"

#include "IniFile.h"
#include "Unitstring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Names are lower case because each key is trimmed and lowered before the lookup, so
// "PasswordFile" and " passwordfile" both match. The static list is built once, on the first call.
const QList<QByteArray>& KnownKeys()
{
    static const QList<QByteArray> keys{"host", "port", "user", "passwordfile", "password"};
    return keys;
}

} // namespace

// Only ASCII letters, digits and '.', '_', '-' pass. For example "site-a" is accepted, while ".x",
// "-x", "site a", a name with 'ü', and a name of 65 characters are all refused.
bool IsRecorderName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool ReadInventory(const QString& path, Inventory& inventory, QStringList* errors)
{
    // The inventory is reset before anything can fail, so a failed read never leaves recorders
    // from an earlier call; the path is kept absolute.
    inventory = Inventory{QFileInfo(path).absoluteFilePath(), {}};
    QStringList faults;
    // The file is opened only to learn whether it can be read and, if not, QFile's reason; the
    // parsing itself is done by IniFile below.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        faults.append(
            QCoreApplication::translate("Fleet", "Cannot read the inventory %1: %2").arg(path, probe.errorString()));
        if (errors)
            *errors = faults;
        return false;
    }
    probe.close();

    const IniFile ini(path);
    const QDir base = QFileInfo(path).absoluteDir();
    // Holds lower-cased names, so "Site-A" after "site-a" counts as a repeat; the later section is
    // reported and skipped, not appended.
    QSet<QString> seen;
    for (const QByteArray& section : ini.ReadSections()) {
        const QString name = QString::fromUtf8(section.trimmed());
        const QString where = QCoreApplication::translate("Fleet", "%1, recorder [%2]").arg(path, name);
        // A section with an unusable name is skipped whole, so its keys are never checked.
        if (!IsRecorderName(name)) {
            faults.append(QCoreApplication::translate(
                              "Fleet",
                              "%1: the name may hold only letters, digits, '.', '_' and '-' and may not start with "
                              "'.' or '-'.")
                              .arg(where));
            continue;
        }
        if (seen.contains(name.toLower())) {
            faults.append(QCoreApplication::translate(
                              "Fleet", "%1: the name is used twice (names are compared without regard to letter case).")
                              .arg(where));
            continue;
        }
        seen.insert(name.toLower());

        // Unknown keys are reported but the recorder is still built; because of the fault the
        // whole read returns false anyway.
        for (const QByteArray& key : ini.ReadSection(section)) {
            if (!KnownKeys().contains(key.trimmed().toLower()))
                faults.append(
                    QCoreApplication::translate(
                        "Fleet", "%1: unknown key %2 (known: Host, Port, User, PasswordFile, Password=keyring).")
                        .arg(where, QString::fromUtf8(key)));
        }
        InventoryRecorder r;
        r.name = name;
        // Host is decoded from UTF-8, while User stays as raw bytes.
        r.host = QString::fromUtf8(ini.ReadString(section, "Host", {}).trimmed());
        r.user = ini.ReadString(section, "User", {}).trimmed();
        if (r.host.isEmpty())
            faults.append(QCoreApplication::translate("Fleet", "%1: Host is missing.").arg(where));
        if (r.user.isEmpty())
            faults.append(QCoreApplication::translate("Fleet", "%1: User is missing.").arg(where));
        // Port is checked only when the key is present; otherwise the default of 21 from
        // InventoryRecorder applies. "Port= 2121 " gives 2121, while "Port=0", "Port=ftp" or
        // "Port=70000" each add a fault.
        if (ini.ValueExists(section, "Port")) {
            bool ok = false;
            r.port = ini.ReadString(section, "Port", {}).trimmed().toInt(&ok);
            if (!ok || r.port < 1 || r.port > 65535)
                faults.append(
                    QCoreApplication::translate("Fleet", "%1: Port must be a number from 1 to 65535.").arg(where));
        }
        const QByteArray password = ini.ReadString(section, "Password", {}).trimmed();
        const QString file = QString::fromUtf8(ini.ReadString(section, "PasswordFile", {}).trimmed());
        // The branches are tried in order. A present Password with any value other than "keyring"
        // (compared without case, so an empty "Password=" is refused too) is rejected before
        // PasswordFile is looked at. Next come both sources given together, then a file, then the
        // keyring, and last the case where neither is given.
        if (ini.ValueExists(section, "Password") && password.toLower() != "keyring") {
            // Never repeated in the message: it may be the password itself.
            faults.append(QCoreApplication::translate(
                              "Fleet",
                              "%1: Password may only be \"keyring\"; a password is never kept in the inventory "
                              "(use PasswordFile or the keyring).")
                              .arg(where));
        } else if (!file.isEmpty() && !password.isEmpty()) {
            faults.append(
                QCoreApplication::translate("Fleet", "%1: give either PasswordFile or Password=keyring, not both.")
                    .arg(where));
        } else if (!file.isEmpty()) {
            // A relative PasswordFile is resolved against the inventory's folder, not the working
            // directory. For example, /etc/fleet/inv.ini with "../pw/a" gives /etc/pw/a.
            r.passwordFile = QDir::cleanPath(base.absoluteFilePath(file));
        } else if (!password.isEmpty()) {
            r.keyring = true;
        } else {
            faults.append(
                QCoreApplication::translate("Fleet", "%1: no password source: give PasswordFile or Password=keyring.")
                    .arg(where));
        }
        // A recorder is appended even when its own checks found faults; the caller must go by the
        // return value.
        inventory.recorders.append(r);
    }
    // This fault is added only when there is no other, so an inventory whose every section was
    // rejected reports those reasons instead.
    if (faults.isEmpty() && inventory.recorders.isEmpty())
        faults.append(QCoreApplication::translate("Fleet", "The inventory %1 names no recorder.").arg(path));
    if (errors)
        *errors = faults;
    return faults.isEmpty();
}

// The output follows the order of only, not the file order. For example, only = {"SITE-A",
// "site-a", "x"} gives one site-a entry and appends "x" to *unknown.
QList<InventoryRecorder> SelectRecorders(const Inventory& inventory, const QStringList& only, QStringList* unknown)
{
    if (only.isEmpty())
        return inventory.recorders;
    QList<InventoryRecorder> out;
    for (const QString& name : only) {
        bool found = false;
        for (const InventoryRecorder& r : inventory.recorders) {
            if (r.name.compare(name, Qt::CaseInsensitive) == 0) {
                found = true;
                bool listed = false;
                // An exact comparison is enough here, because the inventory's names are already
                // unique without regard to case.
                for (const InventoryRecorder& o : std::as_const(out))
                    listed = listed || o.name == r.name;
                if (!listed)
                    out.append(r);
            }
        }
        if (!found && unknown)
            unknown->append(name);
    }
    return out;
}

bool ReadPasswordFile(const QString& path, QByteArray& password, QString* error)
{
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) {
        *error = QCoreApplication::translate("Fleet", "Cannot read the password file %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Mask 077 covers every group and other permission bit. Mode 0600 or 0400 passes, while 0640
    // is refused and shown as "0640", the permission bits in octal padded to four digits.
    if ((st.st_mode & 077) != 0) {
        *error = QCoreApplication::translate(
                     "Fleet", "The password file %1 can be read or changed by others (mode %2); it is not used. "
                              "Make it private: chmod 600 %1")
                     .arg(path, QString::number(st.st_mode & 0777, 8).rightJustified(4, QLatin1Char('0')));
        return false;
    }
    LineList lines;
    QString why;
    if (!LoadLines(lines, path, &why)) {
        *error = why;
        return false;
    }
    // Only the first line counts; an empty file and an empty first line are both refused.
    password = lines.isEmpty() ? QByteArray() : lines.first();
    if (password.isEmpty()) {
        *error = QCoreApplication::translate("Fleet", "The password file %1 is empty.").arg(path);
        return false;
    }
    return true;
}

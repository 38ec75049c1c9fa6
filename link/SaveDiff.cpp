/*
 * Builds a SaveDiff, a record of what a save would change or of what changed between two
 * configurations, and turns it into text lines or JSON. CompareForSave follows the save's own
 * rules: a recorder-type mismatch ends the comparison at once, a fax server skips the account and
 * list-mode checks, and stale account files are matched by exact user name. CompareConfigurations
 * compares every part whatever the recorder is, and also records a change of the device report.
 * Both fill the number and message parts through Missing and MessageChanges, which read the
 * message files straight from the two folders. DiffLines and DiffJson only read the finished
 * record.
 */
#include "SaveDiff.h"

#include "ListMode.h"
#include "RecorderRules.h"
#include "TransferRules.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>

namespace {

QString Shown(const QByteArray& bytes)
{
    // Latin-1 maps each byte to exactly one character, so any bytes can be shown and no decoding
    // can fail.
    return QString::fromLatin1(bytes);
}

QString ModeName(int mode)
{
    static const char* names[] = {"None", "Black list", "White list"};
    // Only modes 0 to 2 have names; any other value, such as -1, is shown as its number.
    return mode >= 0 && mode <= 2 ? QLatin1String(names[mode]) : QString::number(mode);
}

QString TypeName(std::uint8_t type)
{
    // Any value other than 0 reads as other devices, which matches the two values ClassifyReport
    // gives.
    return type == 0 ? QStringLiteral("Ixta") : QStringLiteral("Other devices");
}

QList<QByteArray> Sorted(QList<QByteArray> list)
{
    // QByteArray's ordering is bytewise, which gives DiffLines its bytewise name order; the list
    // is taken by value, so the caller's list keeps its order.
    std::sort(list.begin(), list.end());
    return list;
}

// The elements of a that b lacks, counting repeats (a multiset difference).
QList<QByteArray> Missing(const QList<QByteArray>& a, QList<QByteArray> b)
{
    QList<QByteArray> out;
    // b is a private copy and each match removes one occurrence of the element. For example, a =
    // {1, 1, 2} and b = {1}: the first 1 consumes b's 1, the second 1 finds nothing, and the
    // result is {1, 2}.
    for (const QByteArray& x : a) {
        const qsizetype i = b.indexOf(x);
        if (i >= 0)
            b.removeAt(i);
        else
            out.append(x);
    }
    return Sorted(out);
}

bool ReadBytes(const QString& path, QByteArray& data)
{
    QFile f(path);
    // False only when the file cannot be opened; an empty file gives true with empty data.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    data = f.readAll();
    return true;
}

// The message files of folder "to" against those of folder "from": the short message
// replaces the long one and the other way round.
QStringList MessageChanges(const QString& to, const QString& from)
{
    QStringList changes;
    // Each row holds the file to compare first and the other message file second, so both
    // directions of replacement are checked.
    const QString kinds[2][2] = {{ConfigFiles::ShortMessage, ConfigFiles::LongMessage},
                                 {ConfigFiles::LongMessage, ConfigFiles::ShortMessage}};
    for (const auto& kind : kinds) {
        QByteArray mine;
        // A kind that is absent from "to" is skipped entirely, including the removal check for its
        // partner. So when "to" has neither message file, nothing is reported.
        if (!ReadBytes(to + kind[0], mine))
            continue;
        QByteArray theirs;
        if (!ReadBytes(from + kind[0], theirs))
            changes.append(kind[0] + QStringLiteral(" added"));
        else if (theirs != mine)
            changes.append(kind[0] + QStringLiteral(" differs"));
        // For example, if "to" holds only the short message and "from" holds both, row one reports
        // the long message as removed and row two is skipped.
        if (QFile::exists(from + kind[1]) && !QFile::exists(to + kind[1]))
            changes.append(kind[1] + QStringLiteral(" removed"));
    }
    return changes;
}

// Walks the newer accounts: a name that is absent from older is added, and otherwise password and
// number are compared. accountsRemoved is only sorted here, so callers must append their removals
// before calling.
void CompareAccounts(const QList<tFTPInfo>& older, const QList<tFTPInfo>& newer, SaveDiff& d)
{
    for (const tFTPInfo& a : newer) {
        if (a.Name.isEmpty())
            continue; // never uploaded
        // Matches on the exact Name; if older repeats a name, only its first entry is compared.
        const auto there =
            std::find_if(older.cbegin(), older.cend(), [&a](const tFTPInfo& r) { return r.Name == a.Name; });
        if (there == older.cend()) {
            d.accountsAdded.append(a.Name);
            continue;
        }
        SaveDiff::AccountChange change{a.Name, {}};
        if (there->Password != a.Password)
            change.changes.append(QStringLiteral("password changed"));
        if (there->Number != a.Number)
            change.changes.append(QStringLiteral("number %1 -> %2").arg(Shown(there->Number), Shown(a.Number)));
        if (!change.changes.isEmpty())
            d.accountsChanged.append(change);
    }
    d.accountsAdded = Sorted(d.accountsAdded);
    d.accountsRemoved = Sorted(d.accountsRemoved);
    std::sort(d.accountsChanged.begin(), d.accountsChanged.end(),
              [](const SaveDiff::AccountChange& a, const SaveDiff::AccountChange& b) { return a.name < b.name; });
}

} // namespace

bool SaveDiff::Equal() const
{
    // listModeFrom is not checked because it is set only together with listModeTo. The type and
    // faxServer values do not count, so an unchanged fax server compares equal.
    return !typeMismatch && !reportChanged && accountsAdded.isEmpty() && accountsRemoved.isEmpty() &&
           accountsChanged.isEmpty() && numbersAdded.isEmpty() && numbersRemoved.isEmpty() && !numbersReordered &&
           listModeTo == -1 && messageChanges.isEmpty();
}

SaveDiff CompareForSave(const ConfigSnapshot& local, const QString& localFolder, const ConfigSnapshot& recorder,
                        const QString& recorderFolder)
{
    SaveDiff d;
    d.localType = local.RecorderType;
    // The recorder's type comes from classifying its device report, not from
    // recorder.RecorderType.
    d.recorderType = ClassifyReport(recorder.DeviceReport);
    d.typeMismatch = d.localType != d.recorderType;
    d.faxServer = IsFaxServer(recorder.DeviceReport);
    if (d.typeMismatch)
        return d; // the save stops before it sends anything

    if (!d.faxServer) {
        QList<QByteArray> listed;
        // Rebuilds the names as the recorder listed them, so that StaleAccountFiles applies the
        // same exact-name rule the save uses for its deletions.
        for (const tFTPInfo& a : recorder.Accounts)
            listed.append(ConfigFiles::AccountPrefix.toLatin1() + a.Name);
        for (const QByteArray& stale : StaleAccountFiles(listed, local.Accounts))
            d.accountsRemoved.append(UserOfListedName(stale));
        CompareAccounts(recorder.Accounts, local.Accounts, d);
    }

    d.numbersAdded = Missing(local.Numbers, recorder.Numbers);
    d.numbersRemoved = Missing(recorder.Numbers, local.Numbers);
    // Counts as reordered only when neither list gains or loses anything. For example, local {A,
    // B} against recorder {B, A} leaves both differences empty while the lists differ.
    d.numbersReordered = d.numbersAdded.isEmpty() && d.numbersRemoved.isEmpty() && local.Numbers != recorder.Numbers;

    // The mode is compared only when the recorder's settings file was downloaded and could be
    // loaded. An unreadable file, or a mode of -1, records no list-mode change.
    if (!d.faxServer && QFile::exists(recorderFolder + ConfigFiles::Settings)) {
        LineList lines;
        if (LoadLines(lines, recorderFolder + ConfigFiles::Settings)) {
            // local.RecorderType equals the recorder's type here, since a mismatch has already
            // returned.
            const int mode = ReadListMode(lines, local.RecorderType);
            if (mode != -1 && mode != local.ListMode) {
                d.listModeFrom = mode;
                d.listModeTo = local.ListMode;
            }
        }
    }

    d.messageChanges = MessageChanges(localFolder, recorderFolder);
    return d;
}

SaveDiff CompareConfigurations(const ConfigSnapshot& older, const QString& olderFolder, const ConfigSnapshot& newer,
                               const QString& newerFolder)
{
    SaveDiff d;
    // typeMismatch is never set here, so the two types only inform the output.
    d.localType = newer.RecorderType;
    d.recorderType = older.RecorderType;
    if (older.DeviceReport != newer.DeviceReport) {
        d.reportChanged = true;
        d.reportFrom = older.DeviceReport;
        d.reportTo = newer.DeviceReport;
    }
    // Removals are taken straight from the account Names on a fax server too. Entries with an
    // empty Name never count.
    for (const tFTPInfo& a : older.Accounts) {
        const bool kept = std::any_of(newer.Accounts.cbegin(), newer.Accounts.cend(),
                                      [&a](const tFTPInfo& n) { return n.Name == a.Name; });
        if (!kept && !a.Name.isEmpty())
            d.accountsRemoved.append(a.Name);
    }
    CompareAccounts(older.Accounts, newer.Accounts, d);
    d.numbersAdded = Missing(newer.Numbers, older.Numbers);
    d.numbersRemoved = Missing(older.Numbers, newer.Numbers);
    d.numbersReordered = d.numbersAdded.isEmpty() && d.numbersRemoved.isEmpty() && newer.Numbers != older.Numbers;
    // Both modes come from the snapshots; no settings file is read.
    if (older.ListMode != newer.ListMode) {
        d.listModeFrom = older.ListMode;
        d.listModeTo = newer.ListMode;
    }
    d.messageChanges = MessageChanges(newerFolder, olderFolder);
    return d;
}

QStringList DiffLines(const SaveDiff& d)
{
    QStringList out;
    // The report line comes first and also appears when the types mismatch.
    if (d.reportChanged)
        out.append(QStringLiteral("device report: %1 -> %2").arg(Shown(d.reportFrom), Shown(d.reportTo)));
    if (d.typeMismatch) {
        out.append(QStringLiteral("recorder type: %1 here, %2 on the recorder (a save stops at this check)")
                       .arg(TypeName(d.localType), TypeName(d.recorderType)));
        // After a mismatch only the type line follows; CompareForSave leaves the other lists empty
        // in that case anyway.
        return out;
    }
    for (const QByteArray& n : d.accountsAdded)
        out.append(QStringLiteral("account added: ") + Shown(n));
    for (const QByteArray& n : d.accountsRemoved)
        out.append(QStringLiteral("account removed: ") + Shown(n));
    for (const SaveDiff::AccountChange& c : d.accountsChanged)
        out.append(QStringLiteral("account changed: %1: %2").arg(Shown(c.name), c.changes.join(QStringLiteral(", "))));
    for (const QByteArray& n : d.numbersAdded)
        out.append(QStringLiteral("number added: ") + Shown(n));
    for (const QByteArray& n : d.numbersRemoved)
        out.append(QStringLiteral("number removed: ") + Shown(n));
    if (d.numbersReordered)
        out.append(QStringLiteral("numbers: same numbers, other order"));
    if (d.listModeTo != -1)
        out.append(QStringLiteral("list mode: %1 -> %2").arg(ModeName(d.listModeFrom), ModeName(d.listModeTo)));
    for (const QString& m : d.messageChanges)
        out.append(QStringLiteral("message: ") + m);
    return out;
}

QJsonObject DiffJson(const SaveDiff& d)
{
    const auto texts = [](const QList<QByteArray>& list) {
        QJsonArray a;
        for (const QByteArray& x : list)
            a.append(Shown(x));
        return a;
    };
    QJsonArray changed;
    for (const SaveDiff::AccountChange& c : d.accountsChanged)
        changed.append(QJsonObject{{QStringLiteral("name"), Shown(c.name)},
                                   {QStringLiteral("changes"), QJsonArray::fromStringList(c.changes)}});
    QJsonValue listMode;
    // listMode and deviceReport stay null when unchanged. listMode carries the numeric modes, not
    // the names DiffLines shows.
    if (d.listModeTo != -1)
        listMode = QJsonObject{{QStringLiteral("from"), d.listModeFrom}, {QStringLiteral("to"), d.listModeTo}};
    QJsonValue report;
    if (d.reportChanged)
        report = QJsonObject{{QStringLiteral("from"), Shown(d.reportFrom)}, {QStringLiteral("to"), Shown(d.reportTo)}};
    return {{QStringLiteral("equal"), d.Equal()},
            {QStringLiteral("deviceReport"), report},
            {QStringLiteral("typeMismatch"), d.typeMismatch},
            {QStringLiteral("localRecorderType"), d.localType},
            {QStringLiteral("recorderType"), d.recorderType},
            {QStringLiteral("faxServer"), d.faxServer},
            {QStringLiteral("accountsAdded"), texts(d.accountsAdded)},
            {QStringLiteral("accountsRemoved"), texts(d.accountsRemoved)},
            {QStringLiteral("accountsChanged"), changed},
            {QStringLiteral("numbersAdded"), texts(d.numbersAdded)},
            {QStringLiteral("numbersRemoved"), texts(d.numbersRemoved)},
            {QStringLiteral("numbersReordered"), d.numbersReordered},
            {QStringLiteral("listMode"), listMode},
            {QStringLiteral("message"), QJsonArray::fromStringList(d.messageChanges)}};
}

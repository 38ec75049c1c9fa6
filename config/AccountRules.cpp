/*
 * Stateless rules behind the account list and editor: Latin-1 upper-casing gives the case-blind
 * name comparisons, and the duplicate and name lookups, the refusal texts, the line mapping and
 * the line check all build on it. AccountRefusal first applies AccountAcceptable, then
 * FindDuplicateAccount. LineFromNumber and EditorLine turn a stored Number into the editor's spin
 * value. StoredAccount and CheckLineNumbers treat Number as a line only when recorderType is 0.
 */
#include "AccountRules.h"

#include "ListMode.h"

#include <QChar>
#include <QCoreApplication>

#include <algorithm>

QByteArray UpperCaseText(const QByteArray& text)
{
    QByteArray out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Works per byte as a Latin-1 code: 'a' (0x61) becomes 0x41 and 0xE9 becomes 0xC9, while
        // 0xFF upper-cases to U+0178, which is above 0xFF, so that byte stays.
        const char16_t upper = QChar::toUpper(char16_t(u));
        if (upper <= 0xFF)
            c = static_cast<char>(upper);
    }
    return out;
}

int CompareListTexts(const QByteArray& a, const QByteArray& b)
{
    // QByteArray compares its bytes as unsigned values, character code by character code.
    return UpperCaseText(a).compare(UpperCaseText(b));
}

QString WithoutSpaces(const QString& text)
{
    QString out = text;
    // Only U+0020 is removed; tabs and other blanks stay.
    out.remove(QLatin1Char(' '));
    return out;
}

bool AccountAcceptable(const QString& userName, const QString& password, const QString& number, bool lineMode)
{
    // In line mode the line comes from the spin field, so an empty number is allowed.
    return !userName.isEmpty() && !password.isEmpty() && (lineMode || !number.isEmpty());
}

int FindDuplicateAccount(const QList<tFTPInfo>& accounts, const QByteArray& name, int editingIndex)
{
    // Upper-cased once, outside the loop; each account name is upper-cased per comparison.
    const QByteArray wanted = UpperCaseText(name);
    for (int j = 0; j < accounts.size(); ++j) {
        // Skipping editingIndex lets an account be saved under its own name; -1 checks every
        // entry.
        if (j != editingIndex && UpperCaseText(accounts[j].Name) == wanted)
            return j;
    }
    return -1;
}

int FindNamedAccount(const QList<tFTPInfo>& accounts, const QByteArray& name)
{
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts[i].Name == name)
            return i;
    }
    // With both "abc" and "ABC" stored, "abc" finds its exact match first; "Abc" falls through to
    // the first case-blind match.
    return FindDuplicateAccount(accounts, name, -1);
}

QString DuplicateAccountText(const QString& typedName)
{
    return QCoreApplication::translate("Messages", "FTP Username %1 is already in use.").arg(typedName);
}

QString AccountRefusal(const QList<tFTPInfo>& accounts, int editingIndex, const QString& typedName,
                       const QString& password, const QString& number, bool lineMode)
{
    if (!AccountAcceptable(typedName, password, number, lineMode)) {
        // Refusals are checked in a fixed order: an empty name wins over an empty password, which
        // wins over an empty number.
        if (typedName.isEmpty())
            return EmptyUserNameText;
        return password.isEmpty() ? EmptyPasswordText : EmptyNumberText;
    }
    if (FindDuplicateAccount(accounts, typedName.toLatin1(), editingIndex) != -1)
        return DuplicateAccountText(typedName);
    return {};
}

int LineFromNumber(const QByteArray& number)
{
    // ParseDecimal returns -1 for text that is not a whole number; "-1" itself is one.
    if (number == "-1")
        return -1;
    const int n = ParseDecimal(number);
    // Examples: "6" gives 6, "abc" gives 4, "-1" gives -1.
    return n == -1 ? 4 : n;
}

int EditorLine(const QByteArray& number)
{
    // Clamped into the spin range: "-1" shows 1, "12" shows 8, "x" shows 4.
    return std::clamp(LineFromNumber(number), 1, 8);
}

tFTPInfo StoredAccount(const QByteArray& typedName, const QByteArray& password, const QByteArray& number, int line,
                       std::uint8_t recorderType)
{
    return tFTPInfo{UpperCaseText(typedName), password, recorderType != 0 ? number : QByteArray::number(line)};
}

QString InvalidLineText(const QByteArray& name)
{
    return QCoreApplication::translate(
               "Messages", "User %1 is assigned an invalid line number.\nLine numbers are between 1 and 8.\n"
                           "If the target device is not an Ixta, change the Recorder type in the groupbox "
                           "on the left.")
        .arg(QString::fromLatin1(name));
}

bool CheckLineNumbers(const QList<tFTPInfo>& accounts, std::uint8_t recorderType, IMessageService& messages)
{
    // Only recorder type 0 stores lines in Number, so other types are never checked.
    if (recorderType != 0)
        return true;
    for (const tFTPInfo& account : accounts) {
        const int n = ParseDecimal(account.Number);
        // The first out-of-range account ends the check, so one message is shown at most.
        if (n < 1 || n > 8) {
            messages.ShowMessage(InvalidLineText(account.Name));
            return false;
        }
    }
    return true;
}

QString DeleteAccountText(const QByteArray& name)
{
    return QCoreApplication::translate("Messages", "Do you want to delete the entry for %1?")
        .arg(QString::fromLatin1(name));
}

QString DeleteNumberText(const QByteArray& number)
{
    return QCoreApplication::translate("Messages", "Do you want to delete the number %1 from the list?")
        .arg(QString::fromLatin1(number));
}

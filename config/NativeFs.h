#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// File access by byte names, so that 8-bit configuration names (user names in file
// names) reach the file system byte for byte, without a code page conversion.
namespace NativeFs {

// folder (a path ending with '/') joined with a byte name.
QByteArray Join(const QString& folder, const QByteArray& name);
// A byte path shown to the user: the folder as the system names it, the name as Latin-1.
QString Display(const QString& folder, const QByteArray& name);

// Names of the plain files (regular files, also through symbolic links) of folder,
// sorted bytewise. withHidden: also names beginning with '.'. A folder that cannot be
// listed gives no names.
QList<QByteArray> PlainFiles(const QString& folder, bool withHidden);
// The same, telling a folder that cannot be listed (errnum set, false) from an empty one.
// A folder that does not exist is not listed either (ENOENT).
bool ListPlainFiles(const QString& folder, bool withHidden, QList<QByteArray>& names, int& errnum);

bool Exists(const QByteArray& path); // any kind of entry
bool Remove(const QByteArray& path);

// Whole-file read and write; errnum receives errno on failure. Write creates the file
// readable and writable by its owner only (the work folder's files hold passwords).
bool Read(const QByteArray& path, QByteArray& data, int& errnum);
bool Write(const QByteArray& path, const QByteArray& data, int& errnum, bool& opened);

// Writes all of data to fd, retrying after interruptions; errnum receives errno on failure.
bool WriteAll(int fd, const QByteArray& data, int& errnum);

// Mode of the files and folders the program creates in the work folder.
inline constexpr unsigned PrivateFileMode = 0600;
inline constexpr unsigned PrivateFolderMode = 0700;

} // namespace NativeFs

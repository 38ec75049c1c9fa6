#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The recorders an administrator looks after, read from an INI file with one section per
// recorder; the section's name is the recorder's name:
//
//   [site-a]
//   Host=192.168.1.20
//   Port=21
//   User=ADMIN
//   PasswordFile=site-a.pw      ; relative to the inventory's folder
//
//   [site-b]
//   Host=10.0.0.7
//   User=ADMIN
//   Password=keyring            ; the desktop keyring ("pellaro-cli fleet password set site-b")
//
// A password itself is never kept in the inventory.
struct InventoryRecorder
{
    QString name;
    QString host;
    int port = 21;
    QByteArray user;
    QString passwordFile; // absolute; empty when the password is in the keyring
    bool keyring = false;
};

struct Inventory
{
    QString path;
    QList<InventoryRecorder> recorders; // in file order
};

// Reads the inventory at path. False with *errors holding one line per fault (a missing
// key, a bad port, a password written into the file, a repeated or unusable name); a file
// with any fault is refused as a whole, so that a typing error never skips a recorder
// silently.
bool ReadInventory(const QString& path, Inventory& inventory, QStringList* errors);

// True when name can name a recorder: it becomes a folder of the history and a key of the
// keyring, so it is letters, digits, '.', '_' and '-', not starting with '.' or '-'.
bool IsRecorderName(const QString& name);

// The recorders whose names are in only (all of them when only is empty). Names of only
// that the inventory lacks are appended to *unknown.
QList<InventoryRecorder> SelectRecorders(const Inventory& inventory, const QStringList& only, QStringList* unknown);

// The first line of a password file, refused (false, *error set) when the file can be read
// or written by anyone but its owner, or cannot be read.
bool ReadPasswordFile(const QString& path, QByteArray& password, QString* error);

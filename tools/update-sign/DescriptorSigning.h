#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The maker's side of a signed update: the secret key, the SHA256 and Size values of the file
// sections, and the detached signature beside the descriptor. Used by tools/update-sign and by
// the tests, which sign with a key pair of their own.

// Size of the secret key: the 32-byte Ed25519 seed.
inline constexpr int SeedBytes = 32;

// A new random seed.
QByteArray NewSeed();
// The 32-byte public key of seed.
QByteArray PublicKeyOf(const QByteArray& seed);
// The signature file's text for data: base64 of the 64-byte detached signature and "\n".
QByteArray SignatureFileText(const QByteArray& data, const QByteArray& seed);
// The SHA-256 of data as 64 lower-case hexadecimal digits.
QByteArray Sha256Hex(const QByteArray& data);

// The key file holds the seed as one line of base64. False with *error when it cannot be read
// or holds anything else.
bool ReadSeedFile(const QString& path, QByteArray* seed, QString* error);
// Creates path (owner-only, never over an existing file) holding seed.
bool WriteSeedFile(const QString& path, const QByteArray& seed, QString* error);

// Fills in SHA256 and Size of every file section the descriptor references (through General /
// VersionSection<n> and FileSection<n>) whose Source is an http URL, from the file at
// root + the URL's path (root is the folder the update server serves). Then writes the
// descriptor and its signature, descriptor + ".sig". Every step is added to *log.
// False with *error when a file is missing or unreadable, a path leaves root, or a file is
// larger than a Size can state; the descriptor is then left unchanged.
bool PublishDescriptor(const QString& descriptor, const QString& root, const QByteArray& seed, QStringList* log,
                       QString* error);

#pragma once

#include <QByteArray>
#include <QString>

// Recorder passwords in the desktop keyring, through the Secret Service (libsecret): one
// item per recorder name, in the default collection, labelled "Pellaro recorder NAME".
// Each call talks to the service synchronously; errors name the service's reason.
namespace Keyring {

// Stores (or replaces) the password of the recorder name.
bool Store(const QString& name, const QByteArray& password, QString* error);
// The password of the recorder name; false with *error when there is none or the service
// cannot be reached.
bool Lookup(const QString& name, QByteArray& password, QString* error);
// Removes the password of the recorder name; true also when there was none.
bool Clear(const QString& name, QString* error);

} // namespace Keyring

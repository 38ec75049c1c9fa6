/*
 * Keeps recorder passwords in the Secret Service through libsecret's synchronous password calls.
 * Each item is found by a single string attribute, "recorder", which holds the recorder name in
 * UTF-8. All three calls share one schema, and Reason turns a GError into text.
 */
#include "Keyring.h"

#include <QCoreApplication>

#include <libsecret/secret.h>

namespace {

const SecretSchema* Schema()
{
    // The schema is built once. The zero-initialised attribute slots after the first one end the
    // attribute list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.marbeck.Pellaro.Recorder";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"recorder", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Takes ownership of error and frees it; a null error gives empty text.
QString Reason(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

namespace Keyring {

bool Store(const QString& name, const QByteArray& password, QString* error)
{
    GError* failure = nullptr;
    const QByteArray key = name.toUtf8();
    const QByteArray label = QStringLiteral("Pellaro recorder %1").arg(name).toUtf8();
    // The secret travels as text; a password is one line of 8-bit text, kept as Latin-1.
    const QByteArray secret = QString::fromLatin1(password).toUtf8();
    const gboolean ok =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr,
                                   &failure, "recorder", key.constData(), nullptr);
    if (!ok) {
        *error = QCoreApplication::translate("Fleet", "Cannot store the password of %1 in the keyring: %2")
                     .arg(name, Reason(failure));
        return false;
    }
    return true;
}

bool Lookup(const QString& name, QByteArray& password, QString* error)
{
    GError* failure = nullptr;
    const QByteArray key = name.toUtf8();
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &failure, "recorder", key.constData(), nullptr);
    // The error is checked before the secret, because a null secret with no error only means that
    // no item matches.
    if (failure) {
        *error = QCoreApplication::translate("Fleet", "Cannot read the password of %1 from the keyring: %2")
                     .arg(name, Reason(failure));
        return false;
    }
    if (!secret) {
        *error = QCoreApplication::translate(
                     "Fleet", "The keyring holds no password for %1 (pellaro-cli fleet password set %1).")
                     .arg(name);
        return false;
    }
    // Characters outside Latin-1 become '?' here, since toLatin1 cannot represent them.
    password = QString::fromUtf8(secret).toLatin1();
    secret_password_free(secret);
    return true;
}

bool Clear(const QString& name, QString* error)
{
    GError* failure = nullptr;
    const QByteArray key = name.toUtf8();
    // The returned flag is ignored: when nothing was removed that still counts as success, and
    // only a GError is a failure.
    secret_password_clear_sync(Schema(), nullptr, &failure, "recorder", key.constData(), nullptr);
    if (failure) {
        *error = QCoreApplication::translate("Fleet", "Cannot remove the password of %1 from the keyring: %2")
                     .arg(name, Reason(failure));
        return false;
    }
    return true;
}

} // namespace Keyring

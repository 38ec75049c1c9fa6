#pragma once

#include <QByteArray>
#include <QString>

class HttpTestServer;
class TUpdater;

// A key pair of the tests' own and the descriptors it signs, served by the loopback server.
class TestSigner
{
public:
    TestSigner(); // a new key pair

    const QByteArray& Seed() const { return m_seed; }
    const QByteArray& PublicKey() const { return m_publicKey; }
    // Makes updater trust this key (and no other).
    void Trust(TUpdater& updater) const;

    // The descriptor text with every "@" replaced by the server's base URL and, in each section
    // whose Source names a file under the server's root (also through /slow/, /stall/ or
    // /redirect/<n>/), SHA256 and Size filled in where the text does not state them.
    QByteArray Complete(const HttpTestServer& server, QByteArray text) const;
    // Serves Complete(text) as relativePath and its signature as relativePath + ".sig";
    // returns the descriptor's URL.
    QString Publish(const HttpTestServer& server, const QString& relativePath, const QByteArray& text) const;
    // The signature file's text for data.
    QByteArray Signature(const QByteArray& data) const;

private:
    QByteArray m_seed;
    QByteArray m_publicKey;
};

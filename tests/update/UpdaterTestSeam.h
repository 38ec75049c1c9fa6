#pragma once

#include "Updater.h"

// The tests' way to the checker's public key. The program never defines this class, so
// nothing in it can replace the maker's key.
class TUpdaterTestSeam
{
public:
    static void SetPublicKey(TUpdater& updater, const QByteArray& key) { updater.m_PublicKey = key; }
};

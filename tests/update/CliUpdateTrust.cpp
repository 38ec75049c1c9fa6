// The tests' build of "pellaro-cli update check": the checker trusts the public key the test
// made (base64 in PELLARO_TEST_UPDATE_KEY) instead of the maker's.
#include "UpdaterTestSeam.h"

void PrepareCliUpdater(TUpdater& updater)
{
    TUpdaterTestSeam::SetPublicKey(updater, QByteArray::fromBase64(qgetenv("PELLARO_TEST_UPDATE_KEY")));
    updater.SetTransferTimeout(2000);
}

// The update check of pellaro-cli trusts the maker's compiled-in key and nothing else. The tests
// build the same command with their own version of this function (tests/update), which hands
// the checker a key pair they made.
#include "Updater.h"

void PrepareCliUpdater(TUpdater& updater)
{
    Q_UNUSED(updater);
}

/*
 * Loads and saves the work folder's current/ copy as a whole snapshot, with problems reported
 * through the context's message service.
 */
#include "CliLocalCopy.h"

#include "WorkFolder.h"

bool ReadLocalCopy(const CliContext& ctx, ConfigSnapshot& snap)
{
    return LoadSnapshot(snap, CurrentFolderOf(ctx.workFolder), *ctx.messages);
}

int WriteLocalCopy(const CliContext& ctx, const ConfigSnapshot& snap)
{
    return SaveSnapshot(snap, CurrentFolderOf(ctx.workFolder), *ctx.messages) ? CliExit::Ok : CliExit::Failed;
}

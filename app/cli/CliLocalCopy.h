#pragma once

#include "CliCommand.h"
#include "ConfigSnapshot.h"

// The editing commands read the local copy as the program does at start-up and write it
// back as File > Save does (all or nothing).

// False (the reason printed) when the local copy cannot be read completely.
bool ReadLocalCopy(const CliContext& ctx, ConfigSnapshot& snap);
// CliExit::Ok, or CliExit::Failed when it could not be written (the reason printed).
int WriteLocalCopy(const CliContext& ctx, const ConfigSnapshot& snap);

// Text of the local copy for the terminal: its bytes as Latin-1.
inline QString Shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

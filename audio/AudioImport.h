#pragma once
// Turns a common audio file (WAV, FLAC, Ogg... anything libsndfile reads) into a
// message recording: mixed to mono, resampled to 8000 Hz with libsoxr when it has
// another rate, and fed to TConverter in the 4096-byte chunks a capture gives (the
// last one completed with silence), so the file has exactly the recorder's layout.
//
//   const AudioImportResult r = ImportAudioFile(source, workFolder + "announce.wav", WaveTag::ALaw, messages);
//   if (r.ok) PlaceMessageFile(workFolder + "announce.wav", currentFolder, r.seconds);
// The target is written under a temporary name beside it and replaces the old file
// only when everything went well; on failure nothing is changed.
//
// Sources are refused (refusal tells which rule) when they hold less sound than their
// header declares (a cut-off file), when their rate is below kImportMinRate, or when
// the message would be longer than kImportMaxSeconds; AudioImportOptions lifts the
// first (acceptTruncated) or the other two (force).

#include "MessageService.h"

#include <QString>

#include <cstdint>

enum class AudioImportRefusal {
    None,
    Truncated, // the source holds less than its header declares
    RateTooLow,
    TooLong,
};

struct AudioImportOptions
{
    bool acceptTruncated = false; // import what a cut-off source holds
    bool force = false;           // import at any rate and any length
};

struct AudioImportResult
{
    bool ok = false;
    QString errorText;
    AudioImportRefusal refusal = AudioImportRefusal::None;
    double heldSeconds = 0.0;     // sound the source holds
    double declaredSeconds = 0.0; // sound its header declares (equal unless cut off)
    std::int32_t seconds = 0;     // the encoder's length (PCM bytes / 16000.5, cut off)
    std::uint32_t blocks = 0;     // 2048-sample blocks written
    std::int32_t sourceRate = 0;
    std::int32_t sourceChannels = 0;
    std::int64_t sourceFrames = 0;
};

// Samples per block handed to the converter (256 ms at 8000 Hz).
inline constexpr int kImportBlockSamples = 2048;
// Without AudioImportOptions::force: the lowest source rate and the longest message.
inline constexpr int kImportMinRate = 1000;
inline constexpr int kImportMaxSeconds = 600;

AudioImportResult ImportAudioFile(const QString& source, const QString& target, std::uint16_t formatTag,
                                  IMessageService& messages, const AudioImportOptions& options = {});

// The sample frames the header of a WAV or AIFF file declares, or -1 when the file is
// neither, the header does not say (a stream written without a known length) or
// cannot be read.
std::int64_t DeclaredAudioFrames(const QString& path);

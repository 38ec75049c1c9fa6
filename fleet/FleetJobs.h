#pragma once

#include "Inventory.h"
#include "LoadSave.h"
#include "MessageService.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// Runs work(i) for every i in [0, count) on up to jobs threads at once. Each thread spins
// its own event loops (the FTP client's synchronous operations), so the recorders are
// served side by side in one process. done(i) is called on the calling thread as each
// work ends, in the order they end; it may take its time (a commit) while the others go on.
void RunInParallel(int count, int jobs, const std::function<void(int)>& work, const std::function<void(int)>& done);

// The messages of one recorder's procedures, kept for its report instead of shown (translated
// as a message service shows them). The notice that the recorder is a fax server is accepted
// (the save then sends what a fax server takes); every other question gets answer (+1 Yes/OK,
// otherwise No/Cancel).
class FleetMessages final : public IMessageService
{
public:
    explicit FleetMessages(int answer) : m_answer(answer) {}
    void ShowMessage(const QString& text) override;
    MsgResult Ask(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    void ShowError(const QString& text) override;

    QStringList Texts; // every message and question with its answer, in order

private:
    int m_answer;
};

// One recorder of a fleet run and its password, looked up before the run.
struct FleetTarget
{
    InventoryRecorder recorder;
    QByteArray password;
    QString passwordError; // not empty: the password could not be had and the recorder is skipped
};

// Looks up the passwords of the recorders (password files, the keyring), on the calling thread.
QList<FleetTarget> ResolvePasswords(const QList<InventoryRecorder>& recorders);

// What one recorder's operation reports.
struct FleetOutcome
{
    bool ok = false;
    QStringList messages;    // the procedures' messages, in order
    QByteArray deviceReport; // the recorder's report line
    QList<SaveStep> steps;   // the save's uploads, deletions, patches and key commands
    QString note;            // what the change did ("no account X: nothing to change")
    bool sent = false;       // a save ran (not skipped because nothing changed)
    qint64 elapsedMs = 0;
};

// Options of one recorder's operation.
struct FleetOptions
{
    int answer = 0;                                 // the questions' answer (see FleetMessages)
    bool dryRun = false;                            // apply: read and report, send nothing
    std::function<void(const QString& line)> trace; // every FTP command and reply (password masked); may be empty
};

// Loads the recorder into workFolder (ending with '/', empty or new) with the window's load
// procedure: afterwards its current/ holds the recorder's configuration. A failed login, a
// time-out or a partial download is a failure.
FleetOutcome LoadRecorder(const FleetTarget& target, const QString& workFolder, const FleetOptions& options);

// One change of "fleet apply", made on each recorder's freshly loaded configuration.
struct FleetChange
{
    enum class Kind { Numbers, Message, ListMode, AccountRemove, AccountSet };
    Kind kind = Kind::Numbers;
    QList<QByteArray> numbers; // Numbers: the new number list
    QString messageSource;     // Message: an audio file, encoded for each recorder's law
    int listMode = 0;          // ListMode: 0 none, 1 black, 2 white
    QString accountName;       // AccountRemove / AccountSet: as typed (the editor's rules apply)
    bool setPassword = false;  // AccountSet: the fields to set; the others keep their values
    QByteArray password;
    bool setNumber = false;
    QByteArray number;
    bool setLine = false;
    int line = 4;
};

// Loads the recorder into workFolder, makes the change and saves it back with the window's
// save procedure (type check, fax server, stale accounts, the list-mode patch, the reload
// question). In a dry run the save reports every step it would send and sends none. A
// change that leaves the configuration as it was (an account to remove that is not there)
// sends nothing.
FleetOutcome ApplyToRecorder(const FleetTarget& target, const QString& workFolder, const FleetChange& change,
                             const FleetOptions& options);
